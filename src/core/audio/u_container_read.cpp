// The tolerant reader of the bracket-section format. It works line by line on
// blocks of the file, so that a file of several wave signals is never held in
// memory as text.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "audio/u_container.h"
#include "shell/u_cp1252.h"

class Tsection_reader {
public:
    explicit Tsection_reader(Tsections& out) : out(out) {}

    // Both false (error set) once the content cannot be taken.
    bool Feed(const char* p, size_t n);
    bool Finish();

    std::string error;

private:
    bool Line(const char* p, size_t n);
    bool KindLine(const char* p, size_t n);
    bool ValueLine(const char* p, size_t n);
    bool ArrayLine(const char* p, size_t n);
    // Writes k bytes of the current array at the running offset.
    bool Store(const uint8_t* bytes, size_t k);
    bool Fail(const std::string& why) {
        error = why;
        return false;
    }

    enum { WAIT_SECTION, EXPECT_KIND, EXPECT_VALUE } state = WAIT_SECTION;
    Tsections& out;
    std::string name;
    uint32_t kind = 0;
    size_t offset = 0;   // running offset of a byte array
    int array = -1;      // index of the array section the value lines go to
    std::string carry;   // a line cut by the end of a block
};

namespace {

// The first number of the line: blanks skipped, digits accumulate, any other
// character ends it (an empty number is 0). False when the line has none.
bool FirstNumber(const char* p, size_t n, uint32_t& value) {
    uint32_t cur = 0;
    bool pending = false;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == ' ') continue;
        const unsigned d = c - '0';
        if (d < 10) {
            cur = cur * 10 + d;
            pending = true;
            continue;
        }
        value = cur;  // any other character ends the number, even an empty one
        return true;
    }
    if (pending) value = cur;
    return pending;
}

}  // namespace

bool Tsection_reader::Feed(const char* p, size_t n) {
    while (n > 0) {
        const auto* nl = static_cast<const char*>(std::memchr(p, '\n', n));
        if (!nl) {
            if (carry.size() + n > Tsections::MAX_LINE_BYTES) return Fail("a line longer than its limit");
            carry.append(p, n);
            return true;
        }
        const size_t len = static_cast<size_t>(nl - p);
        bool ok;
        if (carry.empty()) {
            ok = Line(p, len);
        } else {
            carry.append(p, len);
            ok = Line(carry.data(), carry.size());
            carry.clear();
        }
        if (!ok) return false;
        p = nl + 1;
        n -= len + 1;
    }
    return true;
}

bool Tsection_reader::Finish() {
    if (carry.empty()) return true;
    const bool ok = Line(carry.data(), carry.size());
    carry.clear();
    return ok;
}

bool Tsection_reader::Line(const char* p, size_t n) {
    if (n > Tsections::MAX_LINE_BYTES) return Fail("a line longer than its limit");
    if (n > 0 && p[n - 1] == '\r') --n;
    const auto* open = static_cast<const char*>(std::memchr(p, '[', n));
    const auto* close = open ? static_cast<const char*>(std::memchr(p, ']', n)) : nullptr;
    if (open && close) {
        // "]" before "[" names the section "".
        name = close > open ? cp1252::ToUtf8(std::string(open + 1, close)) : std::string();
        state = EXPECT_KIND;
        offset = 0;
        array = -1;
        return true;
    }
    switch (state) {
    case EXPECT_KIND: return KindLine(p, n);
    case EXPECT_VALUE: return kind == SECTION_BYTES ? ArrayLine(p, n) : ValueLine(p, n);
    default: return true;
    }
}

bool Tsection_reader::KindLine(const char* p, size_t n) {
    if (FirstNumber(p, n, kind)) state = EXPECT_VALUE;
    return true;
}

bool Tsection_reader::ValueLine(const char* p, size_t n) {
    uint32_t v = 0;
    bool added = true;
    switch (kind) {
    case SECTION_STRING:
        added = out.AddString(name, cp1252::ToUtf8(std::string(p, n)));
        break;
    case SECTION_BYTE:
    case SECTION_WORD:
    case SECTION_LONG:
        // A line without any number gives no value; the next one may.
        if (!FirstNumber(p, n, v)) return true;
        added = kind == SECTION_BYTE   ? out.AddByte(name, static_cast<uint8_t>(v))
                : kind == SECTION_WORD ? out.AddWord(name, static_cast<uint16_t>(v))
                                       : out.AddLong(name, v);
        break;
    default:
        return true;  // an unknown kind: its lines are skipped up to the next header
    }
    state = WAIT_SECTION;
    return added ? true : Fail("more than " + std::to_string(Tsections::MAX_SECTIONS) + " sections");
}

bool Tsection_reader::ArrayLine(const char* p, size_t n) {
    if (array < 0) {
        if (!out.AddBytes(name, 0, nullptr, 0))
            return Fail("more than " + std::to_string(Tsections::MAX_SECTIONS) + " sections");
        array = out.Find(name);
    }
    // Numbers are gathered in a small buffer and stored in bulk.
    uint8_t buf[256];
    size_t k = 0;
    uint32_t cur = 0;
    bool pending = false;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        const unsigned d = c - '0';
        if (d < 10) {
            cur = cur * 10 + d;
            pending = true;
        } else if (c != ' ') {
            buf[k++] = static_cast<uint8_t>(cur);
            cur = 0;
            pending = false;
            if (k == sizeof buf) {
                if (!Store(buf, k)) return false;
                k = 0;
            }
        }
    }
    if (pending) buf[k++] = static_cast<uint8_t>(cur);
    return Store(buf, k);
}

bool Tsection_reader::Store(const uint8_t* bytes, size_t k) {
    if (k > Tsections::MAX_ARRAY_BYTES - offset) return Fail("byte array \"" + name + "\" longer than its limit");
    std::vector<uint8_t>& data = out.items[static_cast<size_t>(array)].data;
    const size_t end = offset + k;
    if (data.size() < end) data.resize(end);
    if (k) std::memcpy(data.data() + offset, bytes, k);
    offset = end;
    return true;
}

bool Tcontainer::Parse(const std::string& text, std::string* error) {
    Tsections fresh;
    Tsection_reader reader(fresh);
    if (!reader.Feed(text.data(), text.size()) || !reader.Finish()) {
        if (error) *error = reader.error;
        return false;
    }
    Swap(fresh);
    return true;
}

bool Tcontainer::Load(const std::string& path, std::string* error) {
    if (error) error->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    Tsections fresh;
    Tsection_reader reader(fresh);
    std::vector<char> block(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reader.error = std::strerror(errno);
            ok = false;
        }
        if (got <= 0) break;
        if (!reader.Feed(block.data(), static_cast<size_t>(got))) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (ok) ok = reader.Finish();
    if (!ok) {
        if (error) *error = path + ": " + reader.error;
        return false;
    }
    Swap(fresh);
    return true;
}
