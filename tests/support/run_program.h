// Runs a program to its end with its standard output and error captured.
#pragma once

#include <string>
#include <vector>

struct TProgramResult {
    int status = -1;       // exit status as a shell sees it; 128 + signal when killed
    std::string output;    // standard output
    std::string error;     // standard error
};

// argv[0] is the program's path. Standard input is /dev/null.
TProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& folder = "");
