// The sound module (libperamiru-sound.so): the WAV decoder and ALSA's
// default device behind a plain C entry point, so that only a program that
// plays a sound loads the sound libraries.
#pragma once

constexpr char kSoundModule[] = "libperamiru-sound.so";
constexpr char kPlaySoundSymbol[] = "peramiru_play_sound";

extern "C" {
// Plays the WAV file open on `fd` to its end on the default device; 1 when
// it played, 0 when it does not decode or no device takes it. Leaves the
// descriptor open.
typedef int (*PlaySoundFunction)(int fd);
}
