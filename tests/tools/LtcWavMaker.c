/* LTC as sound from an encoder that is not Tavrin's (Debian's libltc), for
 * the decoder's tests and the capture end-to-end test: a mono 16-bit WAV of
 * consecutive frames from a start label, forwards or backwards, at a level
 * in dBFS and a gain after it (a gain above 1 clips the square wave).
 * Built natively (cc ... -lltc), never for Windows.
 *
 * Usage: ltc_wav_maker OUT.wav FPS RATE FRAMES HH:MM:SS:FF [DBFS [GAIN [reverse]]]
 *   FPS 24, 25, 29.97 (drop-frame) or 30; RATE 44100 or 48000. */
#include <ltc.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void put16(FILE* f, unsigned v) { fputc((int)(v & 0xFF), f); fputc((int)(v >> 8 & 0xFF), f); }
static void put32(FILE* f, unsigned long v) { put16(f, (unsigned)(v & 0xFFFF)); put16(f, (unsigned)(v >> 16)); }

int main(int argc, char** argv) {
    if (argc < 6) {
        fprintf(stderr, "usage: %s OUT.wav FPS RATE FRAMES HH:MM:SS:FF [DBFS [GAIN [reverse]]]\n", argv[0]);
        return 2;
    }
    const double fps = atof(argv[2]);
    const double rate = atof(argv[3]);
    const int frames = atoi(argv[4]);
    const double dbfs = argc > 6 ? atof(argv[6]) : -3.0;
    const double gain = argc > 7 ? atof(argv[7]) : 1.0;
    const int reverse = argc > 8 && strcmp(argv[8], "reverse") == 0;
    SMPTETimecode t;
    memset(&t, 0, sizeof t);
    strcpy(t.timezone, "+0000");
    if (sscanf(argv[5], "%u:%u:%u%*c%u", (unsigned*)&t.hours, (unsigned*)&t.mins, (unsigned*)&t.secs,
               (unsigned*)&t.frame) != 4) {
        fprintf(stderr, "a start label is HH:MM:SS:FF\n");
        return 2;
    }
    const enum LTC_TV_STANDARD standard = fps == 25.0 ? LTC_TV_625_50 : fps == 24.0 ? LTC_TV_FILM_24 : LTC_TV_525_60;
    LTCEncoder* e = ltc_encoder_create(rate, fps, standard, LTC_BGF_DONT_TOUCH);
    if (!e) return 1;
    ltc_encoder_set_volume(e, dbfs);
    ltc_encoder_set_timecode(e, &t);
    FILE* out = fopen(argv[1], "wb");
    if (!out) return 1;
    fwrite("RIFF\0\0\0\0WAVEfmt ", 1, 16, out);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, (unsigned long)rate);
    put32(out, (unsigned long)rate * 2);
    put16(out, 2);
    put16(out, 16);
    fwrite("data\0\0\0\0", 1, 8, out);
    unsigned long bytes = 0;
    ltcsnd_sample_t* buffer = malloc(ltc_encoder_get_buffersize(e));
    for (int i = 0; i < frames; ++i) {
        if (reverse) ltc_encoder_encode_reversed_frame(e);
        else ltc_encoder_encode_frame(e);
        const int n = ltc_encoder_copy_buffer(e, buffer);
        for (int k = 0; k < n; ++k) {
            double v = (buffer[k] - 128.0) / 128.0 * gain;
            if (v > 1.0) v = 1.0;
            if (v < -1.0) v = -1.0;
            const int s = (int)lrint(v * 32767.0);
            put16(out, (unsigned)(s & 0xFFFF));
            bytes += 2;
        }
        if (reverse) ltc_encoder_dec_timecode(e);
        else ltc_encoder_inc_timecode(e);
    }
    fseek(out, 4, SEEK_SET);
    put32(out, 36 + bytes);
    fseek(out, 40, SEEK_SET);
    put32(out, bytes);
    fclose(out);
    free(buffer);
    ltc_encoder_free(e);
    return 0;
}
