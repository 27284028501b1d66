#!/usr/bin/env python3
"""Fails when a product file includes a folder that stands above its own.

The README's Layout lists the folders bottom-up; a folder may include only
itself and the folders listed before it. Every `#include "folder/..."` of a
product file is checked; an include of a listed folder that comes later, or
of a folder of the tree that the Layout does not list, is named with its file
and line. Includes without a folder (the same folder's files, system and
third-party headers) are not the Layout's business.

Usage: check_layering.py ROOT [README]
"""
import os
import re
import subprocess
import sys

SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cc", ".cpp", ".rc")
# Folders of the tree that hold no product code for the Layout to order.
NOT_PRODUCT = {"build", "docs", "scripts", "tests", "cmake", ".git", ".ci", "third_party"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LAYOUT_ENTRY = re.compile(r"^- `([A-Za-z0-9_.-]+)/`")


def layout_order(readme_text):
    """The folders of the README's Layout section, in the order listed."""
    order = []
    in_layout = False
    for line in readme_text.splitlines():
        if line.startswith("## "):
            in_layout = line.strip() == "## Layout"
            continue
        if in_layout:
            match = LAYOUT_ENTRY.match(line)
            if match:
                order.append(match.group(1))
    return order


def tree_files(root):
    """The tree's files, relative to root: in a checkout those git tracks or
    would (so build folders and other ignored output never count), else
    every file outside folders named build*."""
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                                capture_output=True, check=True)
        names = [n for n in listed.stdout.decode("utf-8", "replace").split("\0") if n]
        if names:
            return sorted(names)
    except (OSError, subprocess.CalledProcessError):
        pass
    found = []
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if not d.startswith("build") and not d.startswith("."))
        for name in files:
            found.append(os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/"))
    return sorted(found)


def product_files(root, folders):
    wanted = set(folders)
    for name in tree_files(root):
        folder = name.split("/", 1)[0]
        path = os.path.join(root, name)
        if "/" in name and folder in wanted and name.endswith(SOURCE_ENDINGS) and os.path.isfile(path):
            yield folder, path


def top_folder(root, including_file, include):
    """The tree's top folder an include names: beside the including file when
    it is found there (a "../x/y.h" too), else from the tree's root."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including_file), include))
    if include.startswith(".") or os.path.exists(beside):
        relative = os.path.relpath(beside, root)
        if not relative.startswith(".."):
            return relative.split(os.sep, 1)[0]
    return include.split("/", 1)[0]


def violations(root, order):
    rank = {folder: index for index, folder in enumerate(order)}
    tree_folders = {name.split("/", 1)[0] for name in tree_files(root) if "/" in name} - NOT_PRODUCT
    found = []
    checked = [folder for folder in order if folder not in NOT_PRODUCT]
    for folder, path in product_files(root, checked):
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match or "/" not in match.group(1):
                    continue
                target = top_folder(root, path, match.group(1))
                where = f"{os.path.relpath(path, root)}:{number}"
                if target in rank:
                    if rank[target] > rank[folder]:
                        found.append(f"{where}: {folder}/ includes \"{match.group(1)}\", "
                                     f"but {target}/ is listed after {folder}/ in the README's Layout")
                elif target in tree_folders:
                    found.append(f"{where}: {folder}/ includes \"{match.group(1)}\", "
                                 f"but the README's Layout does not list {target}/")
    unlisted = sorted(tree_folders - set(order))
    return found, unlisted


def main(argv):
    if len(argv) < 2:
        print("usage: check_layering.py ROOT [README]", file=sys.stderr)
        return 2
    root = argv[1]
    readme = argv[2] if len(argv) > 2 else os.path.join(root, "README.md")
    with open(readme, encoding="utf-8") as text:
        order = layout_order(text.read())
    if not order:
        print(f"{readme}: no folders found under \"## Layout\"", file=sys.stderr)
        return 1
    found, unlisted = violations(root, order)
    for folder in unlisted:
        found.append(f"{folder}/: a folder of the tree that the README's Layout does not list")
    for line in found:
        print(line)
    checked = sum(1 for _ in product_files(root, [f for f in order if f not in NOT_PRODUCT]))
    print(f"layering: {checked} files in {len(order)} folders, {len(found)} upward or unknown includes")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
