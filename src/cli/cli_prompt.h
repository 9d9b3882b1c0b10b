#pragma once
// Secrets typed on the terminal: read without echo, wiped when they go.
#include <optional>
#include <string>

#include <openssl/crypto.h>

struct Tsecret {
    std::string s;
    ~Tsecret() { OPENSSL_cleanse(s.data(), s.size()); }
};

// One line from the terminal tty with echo off; nullopt on end of input.
std::optional<std::string> AskLine(int tty, const char* prompt);
// The same on /dev/tty into pw; false without a terminal or on end of input.
bool AskSecret(const char* prompt, Tsecret& pw);
