// HAP movies joined end to end by copying their frames, nothing decoded:
// what a render split into chunks puts back together. Every input must have
// the first one's codec, size and frame rate, with frames evenly spaced;
// every input is checked before anything is written, and the movie is
// written under a temporary name that takes its own only once whole.
#pragma once

#include <string>
#include <vector>

// False with the reason (naming the input) when an input is missing,
// damaged, not HAP or unlike the first, or the output cannot be written;
// then no output is left behind. `frames` gets how many were joined.
bool JoinHapMovies(const std::string& output, const std::vector<std::string>& inputs, std::size_t* frames,
                   std::string* error);
