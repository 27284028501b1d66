# Sourced: a single-node Slurm pool of the caller's own, inside the private
# network namespace the caller runs in (as root): MUNGE with a key and socket
# of its own, slurmctld and slurmd (node "localhost", partition "render",
# CPUS cores) with their state, spool and logs in one folder.
# start_private_slurm [CPUS] sets $slurm (the folder) and exports SLURM_CONF,
# or says why not and returns 1; stop_private_slurm ends the daemons.
# Slurm does not take 127.0.0.1 for its own address: a second address on
# loopback (10.255.0.1) is the node's, and slurmd is told its name.
# Enter the namespace with unshare -n or nsenter --net=: `ip netns exec`
# also mounts a /sys of its own without the cgroup file system, and slurmd
# then does not start.
start_private_slurm() {
  local tool
  for tool in munged slurmctld slurmd sbatch sinfo ip; do
    command -v "$tool" >/dev/null 2>&1 || { echo "the program '$tool' is not installed (run scripts/install-deps.sh)" >&2; return 1; }
  done
  slurm="$(mktemp -d /tmp/tavrin-slurm.XXXXXX)"
  ip addr add 10.255.0.1/32 dev lo 2>/dev/null || true
  mkdir -p "$slurm/state" "$slurm/spool" "$slurm/munge"
  chmod 700 "$slurm/munge"
  dd if=/dev/urandom of="$slurm/munge/munge.key" bs=1024 count=1 status=none
  chmod 400 "$slurm/munge/munge.key"
  munged --force --socket="$slurm/munge/socket" --key-file="$slurm/munge/munge.key" \
    --pid-file="$slurm/munge/munged.pid" --log-file="$slurm/munge/munged.log" --seed-file="$slurm/munge/seed" ||
    { echo "munged did not start: $(tail -3 "$slurm/munge/munged.log" 2>/dev/null)" >&2; return 1; }
  cat >"$slurm/slurm.conf" <<CONF
ClusterName=tavrin
SlurmctldHost=localhost(10.255.0.1)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$slurm/munge/socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$slurm/state
SlurmdSpoolDir=$slurm/spool
SlurmctldPidFile=$slurm/slurmctld.pid
SlurmdPidFile=$slurm/slurmd.pid
SlurmctldLogFile=$slurm/slurmctld.log
SlurmdLogFile=$slurm/slurmd.log
SlurmctldPort=6817
SlurmdPort=6818
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MinJobAge=3600
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
NodeName=localhost NodeAddr=10.255.0.1 CPUs=${1:-2} RealMemory=1 State=UNKNOWN
PartitionName=render Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$slurm/slurm.conf"
  slurmctld -f "$SLURM_CONF" || { echo "slurmctld did not start: $(tail -3 "$slurm/slurmctld.log" 2>/dev/null)" >&2; return 1; }
  slurmd -f "$SLURM_CONF" -N localhost || { echo "slurmd did not start: $(tail -3 "$slurm/slurmd.log" 2>/dev/null)" >&2; return 1; }
  local t=$SECONDS
  until sinfo -h -o %T 2>/dev/null | grep -qx idle; do
    ((SECONDS - t > 60)) && { echo "the Slurm node never became idle: $(sinfo -h 2>&1 | tail -2); $(tail -3 "$slurm/slurmd.log")" >&2; return 1; }
    sleep 0.2
  done
}
stop_private_slurm() {
  [ -n "${slurm:-}" ] || return 0
  local f
  for f in slurmd slurmctld munge/munged; do
    [ -f "$slurm/$f.pid" ] && kill "$(cat "$slurm/$f.pid")" 2>/dev/null
  done
  sleep 0.5
}
