/*
 * Reads one line from the controlling terminal with echo off and hands it to a Tsecret. AskSecret
 * opens /dev/tty, and AskLine does the prompt, the byte-by-byte read and the terminal restore;
 * AskSecret then wipes its own copy of the text.
 */
#include "cli_prompt.h"

#include <cerrno>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

std::optional<std::string> AskLine(int tty, const char* prompt) {
    termios old{};
    const bool isTerm = tcgetattr(tty, &old) == 0;
    if (isTerm) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL keeps echoing the newline, so the cursor still moves on after the hidden input.
        quiet.c_lflag |= ECHONL;
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    // A failed prompt is no reason not to read the answer.
    [[maybe_unused]] const ssize_t shown = ::write(tty, prompt, std::char_traits<char>::length(prompt));
    std::string line;
    bool gotLine = false;
    for (char c = 0;;) {
        const ssize_t n = ::read(tty, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (c == '\n') {
            gotLine = true;
            break;
        }
        // Bytes past 1024 are dropped but still read, so the whole line up to its newline is
        // consumed.
        if (line.size() < 1024) line += c;
    }
    if (isTerm) tcsetattr(tty, TCSAFLUSH, &old);
    // Input that ends without a newline gives nullopt, and the partial text is wiped first.
    if (!gotLine) {
        OPENSSL_cleanse(line.data(), line.size());
        return std::nullopt;
    }
    return line;
}

bool AskSecret(const char* prompt, Tsecret& pw) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) return false;
    auto line = AskLine(tty, prompt);
    ::close(tty);
    if (!line) return false;
    pw.s = *line;
    OPENSSL_cleanse(line->data(), line->size());
    return true;
}
