// What every sender from outside does with JSON before it becomes a
// command: how deep a text nests (the parser is never handed a tower of
// brackets), and a property's value as the text a session keeps.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

// How deep arrays and objects nest in `text`, outside strings.
int JsonNestingDepth(const std::string& text);
// The fewest digits that read back as the same double: the frame parses what
// the client meant ("0.123"), not seventeen digits of it.
std::string ShortestNumberText(double value);
// A value as a session keeps it: a text as it is (no NUL, which a block's
// text would end at), a finite number, or 1 to 16 finite numbers joined by
// ", ". False with why, naming the argument `name`.
bool JsonValueText(const nlohmann::json& value, const char* name, std::string* text, std::string* why);
