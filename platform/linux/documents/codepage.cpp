/*
 * Converts bytes in older code pages to UTF-8. A fixed table maps Windows code page numbers to
 * iconv names. append_in_encoding sends Windows-1252 to its own table and otherwise opens a
 * Converter for the single call. The Converter owns an iconv descriptor, closes it when destroyed,
 * and converts in 4096-byte output chunks.
 */
#include "platform/linux/documents/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/documents/cp1252.h"
#include "platform/linux/documents/limits.h"
#include "platform/linux/documents/unicode.h"

namespace cw::documents {
namespace {

struct CodePageName {
    int codepage;
    char const* name;
};

// Searched linearly; a number absent here yields nullptr.
constexpr CodePageName kCodePages[] = {
    {437, "CP437"},     {737, "CP737"},     {775, "CP775"},     {850, "CP850"},
    {852, "CP852"},     {855, "CP855"},     {857, "CP857"},     {860, "CP860"},
    {861, "CP861"},     {862, "CP862"},     {863, "CP863"},     {864, "CP864"},
    {865, "CP865"},     {866, "CP866"},     {869, "CP869"},     {874, "CP874"},
    {932, "CP932"},     {936, "CP936"},     {949, "CP949"},     {950, "CP950"},
    {1250, "CP1250"},   {1251, "CP1251"},   {1252, "CP1252"},   {1253, "CP1253"},
    {1254, "CP1254"},   {1255, "CP1255"},   {1256, "CP1256"},   {1257, "CP1257"},
    {1258, "CP1258"},   {10000, "MACINTOSH"}, {10007, "MACCYRILLIC"},
    {10029, "MAC-CENTRALEUROPE"}, {20866, "KOI8-R"}, {21866, "KOI8-U"}, {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"}, {28595, "ISO-8859-5"}, {28597, "ISO-8859-7"}, {54936, "GB18030"},
};

class Converter {
public:
    // iconv_open reports failure as (iconv_t)-1, which ok() tests and the destructor relies on.
    explicit Converter(char const* name) : cd_(iconv_open("UTF-8", name)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(Converter const&) = delete;
    Converter& operator=(Converter const&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    void convert(std::string& out, std::string_view bytes) {
        // iconv takes a non-const char**; it only reads through it.
        char* in = const_cast<char*>(bytes.data());
        std::size_t in_left = bytes.size();
        char buffer[4096];
        while (in_left > 0) {
            char* to = buffer;
            std::size_t to_left = sizeof buffer;
            std::size_t const r = iconv(cd_, &in, &in_left, &to, &to_left);
            // iconv has already advanced in, to and both counts, so whatever it wrote this pass is
            // kept before any error is looked at.
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            // The size is checked after every chunk, not only once the whole input is converted.
            check_text_size(out);
            if (r != static_cast<std::size_t>(-1)) continue;
            // E2BIG only means the 4096-byte buffer filled; the next pass starts with it empty.
            if (errno == E2BIG) continue;
            // EILSEQ (a byte the code page leaves undefined) or EINVAL (a
            // lead byte cut off at the end): replace one byte and go on.
            append_utf8(out, kReplacementChar);
            ++in;
            --in_left;
            // Resetting the state after the skipped byte lets a stateful encoding start fresh; for
            // three bytes with an undefined middle one, the first converts, U+FFFD replaces the
            // second, and the third converts next pass.
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
    }

private:
    iconv_t cd_;
};

}  // namespace

char const* iconv_name_for_codepage(int codepage) {
    for (auto const& entry : kCodePages) {
        if (entry.codepage == codepage) return entry.name;
    }
    return nullptr;
}

bool append_in_encoding(std::string& out, std::string_view bytes, char const* iconv_name) {
    // CP1252 never reaches iconv, so it succeeds even where iconv lacks that encoding.
    if (std::strcmp(iconv_name, "CP1252") == 0) {
        append_cp1252(out, bytes);
        return true;
    }
    Converter converter(iconv_name);
    // When the encoding is unknown to iconv, out is left untouched and false returned.
    if (!converter.ok()) return false;
    converter.convert(out, bytes);
    return true;
}

}  // namespace cw::documents
