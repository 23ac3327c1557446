#pragma once
// A programming error in the use of the planner controls (an end before its
// start, a negative region size). Thrown with a fixed English message; the
// controls catch it at their event boundary, so it never ends the program.
#include <stdexcept>
#include <string>

class PlannerError : public std::logic_error {
public:
    explicit PlannerError(const char* message) : std::logic_error(message) {}
};
