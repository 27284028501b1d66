// The control page, built into the program from remote/ControlPage.html.
#pragma once

#include <cstddef>

extern const unsigned char ControlPageBytes[];
extern const std::size_t ControlPageSize;
