/*
 * Builds a version-3 compound file image in memory and, on top of it, the streams of a Word binary
 * document, for tests that need exact control of the byte layout. make_compound_file first packs
 * streams under the cutoff into a mini stream. It then sizes the allocation table and its DIFAT
 * sectors together, and lays sectors out as allocation table, DIFAT sectors, mini allocation
 * table, directory, mini stream and large streams. word_streams writes the text pieces after a
 * reserved header area, appends property pages, and builds the piece table and the other
 * table-stream parts. Only after that does it fill in the header with their offsets and sizes,
 * because the header needs those sizes. fat_entry and set_fat_entry let tests follow or corrupt
 * chains afterwards.
 */
#include "tests/documents/support/cfb_writer.h"

#include <algorithm>

namespace cw::documents::testkit {
namespace {

// kSector and kMiniSector match the shift values 9 and 6 written into the header. A stream goes to
// the mini stream only when its size is below kCutoff, so a stream of exactly 4096 bytes is
// already a regular one.
constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kMiniSector = 64;
constexpr std::uint32_t kCutoff = 4096;
// Each allocation-table sector holds 512 / 4 = 128 four-byte entries.
constexpr std::uint32_t kPerFatSector = kSector / 4;
// These are the chain terminator, the unused-slot value, and the markers for sectors that hold the
// allocation table and its DIFAT. kFree also serves as the "none" sibling and child value in
// directory entries.
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFatMark = 0xFFFFFFFD;
constexpr std::uint32_t kDifatMark = 0xFFFFFFFC;

// These write little-endian into a string that already has room; append16 and append32 grow the
// string first. put32 stores the low half first.
void put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
// Each byte is read through unsigned char so that values above 0x7F don't sign-extend into the
// higher bits.
std::uint32_t get32(std::string const& b, std::size_t at) {
    auto const u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}
void append16(std::string& b, std::uint32_t v) { b.append(2, '\0'); put16(b, b.size() - 2, v); }
void append32(std::string& b, std::uint32_t v) { b.append(4, '\0'); put32(b, b.size() - 4, v); }

// Rounds up: 100 bytes in 64-byte units is 2, and 0 bytes is 0.
std::uint32_t sectors_for(std::size_t bytes, std::uint32_t size) {
    return static_cast<std::uint32_t>((bytes + size - 1) / size);
}

// Chains `count` consecutive units starting at `first` in table.
void link(std::vector<std::uint32_t>& table, std::uint32_t first, std::uint32_t count) {
    // Example: first 5 and count 3 give table[5]=6, table[6]=7 and table[7]=kEnd. A count of 0
    // writes nothing. The table must already be long enough.
    for (std::uint32_t i = 0; i < count; ++i) table[first + i] = i + 1 < count ? first + i + 1 : kEnd;
}

// Builds one 128-byte entry. The name is widened byte by byte to UTF-16LE, and 0x40 holds its byte
// length including the terminator ("Root Entry" gives 11*2 = 22). The left sibling at 0x44 is
// always none.
std::string directory_entry(std::string const& name, std::uint8_t type, std::uint32_t start,
                            std::uint32_t size, std::uint32_t child, std::uint32_t right) {
    std::string e(128, '\0');
    for (std::size_t i = 0; i < name.size(); ++i) put16(e, i * 2, static_cast<unsigned char>(name[i]));
    put16(e, 0x40, static_cast<std::uint32_t>((name.size() + 1) * 2));
    e[0x42] = static_cast<char>(type);
    e[0x43] = 1;  // black
    put32(e, 0x44, kFree);
    put32(e, 0x48, right);
    put32(e, 0x4C, child);
    // For a small stream this is a mini-sector number; for the root it is the first sector of the
    // mini stream.
    put32(e, 0x74, start);
    put32(e, 0x78, size);
    return e;
}

// mini_stream holds the small streams back to back, each padded to 64 bytes, and mini_fat chains
// their mini sectors. mini_start has one slot per input stream, in input order, so index i lines
// up with streams[i]. A large or empty stream gets kEnd.
struct Layout {
    std::string mini_stream;
    std::vector<std::uint32_t> mini_fat;
    std::vector<std::uint32_t> mini_start;  // per stream, for small ones
};

// Example: streams of 100 and 10 bytes. The first takes mini sectors 0–1 and starts at 0; the
// second takes sector 2 and starts at 2. mini_stream ends at 192 bytes.
Layout pack_small_streams(std::vector<CfbStream> const& streams) {
    Layout l;
    for (CfbStream const& s : streams) {
        if (s.data.size() >= kCutoff) {
            l.mini_start.push_back(kEnd);
            continue;
        }
        std::uint32_t const first = static_cast<std::uint32_t>(l.mini_fat.size());
        std::uint32_t const count = sectors_for(s.data.size(), kMiniSector);
        l.mini_start.push_back(count == 0 ? kEnd : first);
        l.mini_fat.resize(l.mini_fat.size() + count, kFree);
        link(l.mini_fat, first, count);
        l.mini_stream += s.data;
        // Padding after each stream keeps the next stream's first mini sector equal to
        // mini_fat.size().
        l.mini_stream.resize(std::size_t{l.mini_fat.size()} * kMiniSector, '\0');
    }
    return l;
}

// The result is not padded to a sector here; the blob writer pads every blob when the file is
// assembled.
std::string mini_fat_bytes(std::vector<std::uint32_t> const& mini_fat) {
    std::string b;
    for (std::uint32_t const v : mini_fat) append32(b, v);
    return b;
}

}  // namespace

CompoundImage make_compound_file(std::vector<CfbStream> const& streams) {
    Layout const small = pack_small_streams(streams);
    std::string const mini_fat = mini_fat_bytes(small.mini_fat);
    // There is one directory entry per stream plus the root.
    std::size_t const entry_count = streams.size() + 1;

    // Everything except the allocation table itself, in file order.
    std::vector<std::string const*> blobs;
    // The directory is sized now only so that the sector count below includes it. Its content is
    // rebuilt once the sector numbers are known, at the same full-sector length.
    std::string directory;  // filled in once sector numbers are known
    directory.resize(sectors_for(entry_count * 128, kSector) * std::size_t{kSector});
    // Blob order fixes the indexes used later. starts[0] is the mini allocation table, starts[1]
    // the directory, starts[2] the mini stream, and starts[3] onward are the large streams in
    // input order.
    blobs.push_back(&mini_fat);
    blobs.push_back(&directory);
    blobs.push_back(&small.mini_stream);
    for (CfbStream const& s : streams) {
        if (s.data.size() >= kCutoff) blobs.push_back(&s.data);
    }
    std::uint32_t data_sectors = 0;
    for (auto const* b : blobs) data_sectors += sectors_for(b->size(), kSector);

    // This is a fixed-point search. The allocation table must also cover its own sectors and the
    // DIFAT sectors, and each DIFAT sector lists 127 allocation sectors beyond the header's 109.
    // Example: 200 data sectors give ceil(201*4/512) = 2, then ceil(202*4/512) = 2 again, so
    // fat_count is 2 and difat_count is 0.
    std::uint32_t fat_count = 1, difat_count = 0;
    for (;;) {
        std::uint32_t const need = sectors_for(std::size_t{data_sectors + fat_count + difat_count} * 4, kSector);
        std::uint32_t const difat_need = need > 109 ? (need - 109 + 126) / 127 : 0;
        if (need == fat_count && difat_need == difat_count) break;
        fat_count = need;
        difat_count = difat_need;
    }
    // Sector numbers count from the first sector after the header. The allocation-table sectors
    // come first, then the DIFAT sectors, each marked so readers don't treat them as data.
    std::vector<std::uint32_t> fat(std::size_t{fat_count} * kPerFatSector, kFree);
    for (std::uint32_t i = 0; i < fat_count; ++i) fat[i] = kFatMark;
    for (std::uint32_t i = 0; i < difat_count; ++i) fat[fat_count + i] = kDifatMark;

    std::vector<std::uint32_t> starts;
    std::uint32_t next = fat_count + difat_count;
    for (auto const* b : blobs) {
        std::uint32_t const count = sectors_for(b->size(), kSector);
        // An empty blob takes no sector and gets kEnd as its start. For example, with no small
        // streams the root entry's mini-stream start is kEnd.
        starts.push_back(count == 0 ? kEnd : next);
        link(fat, next, count);
        next += count;
    }

    CompoundImage image;
    image.directory_sector = starts[1];
    // Directory: root, then the streams chained as right siblings.
    directory = directory_entry("Root Entry", 5, starts[2], static_cast<std::uint32_t>(small.mini_stream.size()),
                                streams.empty() ? kFree : 1, kFree);
    // big indexes starts past the three fixed blobs. It advances only for regular streams, which
    // were pushed in the same order in the blob loop.
    std::size_t big = 3;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        CfbStream const& s = streams[i];
        bool const regular = s.data.size() >= kCutoff;
        // A small stream points at its first mini sector. A regular stream's sector is also
        // recorded by name; a repeated name keeps the later stream's sector.
        std::uint32_t const start = regular ? starts[big++] : small.mini_start[i];
        if (regular) image.first_sector[s.name] = start;
        // Entry i+1 is stream i, and its right sibling is entry i+2. The last entry has none, so
        // the streams form a single right chain under the root's child, entry 1.
        std::uint32_t const right = i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : kFree;
        directory += directory_entry(s.name, 2, start, static_cast<std::uint32_t>(s.data.size()), kFree, right);
    }
    // This restores the full-sector length that the sector count assumed.
    directory.resize(sectors_for(entry_count * 128, kSector) * std::size_t{kSector}, '\0');
    // Unused slots in the last directory sector get their sibling and child fields set to none;
    // everything else in them stays zero.
    for (std::size_t i = entry_count; i < directory.size() / 128; ++i) {
        put32(directory, i * 128 + 0x44, kFree);
        put32(directory, i * 128 + 0x48, kFree);
        put32(directory, i * 128 + 0x4C, kFree);
    }

    std::string& out = image.bytes;
    // The header sector holds the signature, then the minor version 0x3E, major version 3, byte
    // order 0xFFFE, and the sector shifts 9 (512) and 6 (64).
    out.assign(kSector, '\0');
    out.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    put16(out, 0x18, 0x3E);
    put16(out, 0x1A, 3);
    put16(out, 0x1C, 0xFFFE);
    put16(out, 0x1E, 9);
    put16(out, 0x20, 6);
    put32(out, 0x2C, fat_count);
    put32(out, 0x30, starts[1]);
    put32(out, 0x38, kCutoff);
    // With no small streams there is no mini allocation table, so its start is kEnd and its sector
    // count is 0.
    put32(out, 0x3C, small.mini_fat.empty() ? kEnd : starts[0]);
    put32(out, 0x40, sectors_for(mini_fat.size(), kSector));
    // The first DIFAT sector directly follows the allocation-table sectors.
    put32(out, 0x44, difat_count == 0 ? kEnd : fat_count);
    put32(out, 0x48, difat_count);
    // The header lists the first 109 allocation sectors. Because those sectors are numbered from
    // 0, header entry i is simply i.
    for (std::uint32_t i = 0; i < 109; ++i) put32(out, 0x4C + i * 4, i < fat_count ? i : kFree);

    std::string fat_bytes;
    for (std::uint32_t const v : fat) append32(fat_bytes, v);
    out += fat_bytes;
    // DIFAT sector d continues the list at 109 + d*127. Its last slot names the next DIFAT sector,
    // fat_count + d + 1, or kEnd for the last one.
    for (std::uint32_t d = 0; d < difat_count; ++d) {
        std::string sector(kSector, '\0');
        for (std::uint32_t i = 0; i < 127; ++i) {
            std::uint32_t const k = 109 + d * 127 + i;
            put32(sector, i * 4, k < fat_count ? k : kFree);
        }
        put32(sector, 127 * 4, d + 1 < difat_count ? fat_count + d + 1 : kEnd);
        out += sector;
    }
    // Each blob is padded to a sector boundary. (512 - size % 512) % 512 gives 0 for an exact
    // multiple and 424 for 600 bytes.
    for (auto const* b : blobs) {
        out += *b;
        out.resize(out.size() + (kSector - b->size() % kSector) % kSector, '\0');
    }
    return image;
}

// The lookup goes only through the header's 109 DIFAT slots, so it covers sectors below 109*128.
// The extra 1 skips the header sector. Example: sector 130 is entry 2 of allocation sector 1, at
// byte (1+1)*512 + 8 = 1032.
std::uint32_t fat_entry(std::string const& bytes, std::uint32_t sector) {
    std::uint32_t const fat_sector = get32(bytes, 0x4C + (sector / kPerFatSector) * 4);
    return get32(bytes, (fat_sector + 1) * std::size_t{kSector} + (sector % kPerFatSector) * 4);
}

// This uses the same lookup and range as fat_entry and writes in place; the chain's other entries
// are left as they are.
void set_fat_entry(std::string& bytes, std::uint32_t sector, std::uint32_t value) {
    std::uint32_t const fat_sector = get32(bytes, 0x4C + (sector / kPerFatSector) * 4);
    put32(bytes, (fat_sector + 1) * std::size_t{kSector} + (sector % kPerFatSector) * 4, value);
}

WordPiece compressed_piece(std::string const& cp1252) { return {cp1252, true}; }

// Each UTF-16 code unit is written little-endian, so a surrogate pair passes through as two units.
WordPiece unicode_piece(std::u16string const& text) {
    std::string bytes;
    for (char16_t const c : text) append16(bytes, c);
    return {bytes, false};
}

namespace {

// 93 pairs of 8 bytes starting at 0x9A end at byte 898.
constexpr std::size_t kFibSize = 0x384;  // FibBase, counts and 93 offset/length pairs
constexpr std::size_t kPairs = 0x9A;     // where the offset/length pairs start
// Pair N lies at kPairs + N*8, with the offset first and then the length. For example, the CLX
// pair is at 154 + 264 = 418.
constexpr std::size_t kClxPair = 33;
constexpr std::size_t kChpxPair = 12;
constexpr std::size_t kPapxPair = 13;
constexpr std::size_t kFontsPair = 15;
constexpr std::size_t kShapesPair = 40;

// The font table: a count, no extra data, then per font a length byte and
// a 40-byte record head followed by the name in UTF-16.
std::string font_table(std::vector<std::string> const& fonts) {
    if (fonts.empty()) return {};
    std::string t;
    append16(t, static_cast<std::uint16_t>(fonts.size()));
    append16(t, 0);
    for (auto const& name : fonts) {
        std::string entry(40, '\0');
        for (char const c : name) append16(entry, static_cast<unsigned char>(c));
        append16(entry, 0);
        // The length byte counts the bytes after itself. Example: "Arial" makes 40 + 10 + 2 = 52
        // bytes, so it holds 51.
        entry[0] = static_cast<char>(entry.size() - 1);
        t += entry;
    }
    return t;
}
constexpr std::size_t kTextBoxesPair = 56;

// The shape table (anchor positions, each with a 26-byte entry whose first
// four bytes are the shape id) and the text-box table (story positions,
// each with a 22-byte entry holding the shape id at 14, and a closing
// entry), for boxes anchored as listed.
std::pair<std::string, std::string> text_box_tables(std::vector<std::pair<std::uint32_t, std::uint32_t>> const& anchors,
                                                    std::uint32_t body_length) {
    // Example: anchors {(5,3),(9,4)} with a body of 20 give shape positions 5, 9, 20 with ids 1025
    // and 1026. They also give story positions 0, 3, 7, 8 with entries 1025, 1026 and a closing 0.
    // Shape ids start at 1025 in both tables, so box i matches shape i.
    if (anchors.empty()) return {};
    std::string shapes, boxes;
    for (auto const& [anchor, length] : anchors) append32(shapes, anchor);
    append32(shapes, body_length);
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        std::string entry(26, '\0');
        put32(entry, 0, static_cast<std::uint32_t>(1025 + i));
        shapes += entry;
    }
    std::uint32_t cp = 0;
    for (auto const& [anchor, length] : anchors) {
        append32(boxes, cp);
        cp += length;
    }
    append32(boxes, cp);
    append32(boxes, cp + 1);
    for (std::size_t i = 0; i <= anchors.size(); ++i) {
        std::string entry(22, '\0');
        put32(entry, 14, i < anchors.size() ? static_cast<std::uint32_t>(1025 + i) : 0);
        boxes += entry;
    }
    return {shapes, boxes};
}

// fib recomputes the text-box and font tables from the same options and body length, so the
// offsets it writes are right only while word_streams appends in this order: CLX, character bin
// table, paragraph bin table, shape table, text-box table, font table.
std::string fib(WordOptions const& o, std::uint32_t body_length, std::uint32_t clx_size,
                std::uint32_t chpx_size, std::uint32_t papx_size) {
    std::string f(kFibSize, '\0');
    put16(f, 0x00, o.ident);
    put16(f, 0x02, o.version);
    // table1 sets 0x0200, the bit that names 1Table as the table stream, and encrypted sets
    // 0x0100.
    std::uint32_t flags = 0x0004;  // complex
    if (o.table1) flags |= 0x0200;
    if (o.encrypted) flags |= 0x0100;
    put16(f, 0x0A, flags);
    put16(f, 0x20, 14);                      // 16-bit values
    put16(f, 0x3E, 22);                      // 32-bit counts
    // ccpText is the fourth 32-bit count, at 0x40 + 12 = 0x4C; ccpTxbx is the tenth, at 0x64.
    put32(f, 0x40 + 3 * 4, body_length);     // ccpText
    put32(f, 0x40 + 9 * 4, o.text_box_length);  // ccpTxbx
    put32(f, kPairs + kChpxPair * 8, clx_size);  // the bin table follows the CLX
    put32(f, kPairs + kChpxPair * 8 + 4, chpx_size);
    put32(f, kPairs + kPapxPair * 8, clx_size + chpx_size);  // then the paragraph bin table
    put32(f, kPairs + kPapxPair * 8 + 4, papx_size);
    auto const tables = text_box_tables(o.text_box_anchors, body_length);
    // This is where the shape table starts in the table stream: right after the two bin tables.
    std::uint32_t const shapes_at = clx_size + chpx_size + papx_size;
    auto const fonts_at = shapes_at + static_cast<std::uint32_t>(tables.first.size() + tables.second.size());
    put32(f, kPairs + kFontsPair * 8, fonts_at);
    put32(f, kPairs + kFontsPair * 8 + 4, static_cast<std::uint32_t>(font_table(o.fonts).size()));
    put32(f, kPairs + kShapesPair * 8, shapes_at);
    put32(f, kPairs + kShapesPair * 8 + 4, static_cast<std::uint32_t>(tables.first.size()));
    put32(f, kPairs + kTextBoxesPair * 8, shapes_at + static_cast<std::uint32_t>(tables.first.size()));
    put32(f, kPairs + kTextBoxesPair * 8 + 4, static_cast<std::uint32_t>(tables.second.size()));
    put16(f, 0x98, 93);                      // offset/length pairs
    put32(f, kPairs + kClxPair * 8, 0);      // the CLX starts each table stream
    put32(f, kPairs + kClxPair * 8 + 4, clx_size);
    return f;
}

// One piece-table entry covers positions [cp_start, cp_end). For compressed text, fc is the byte
// offset doubled with 0x40000000 set; for UTF-16 text it is the plain byte offset.
struct PlacedPiece {
    std::uint32_t cp_start;
    std::uint32_t cp_end;
    std::uint32_t fc;
};

// The Prc holds type 1, a 16-bit size of 3 and three bytes. The Pcdt holds type 2 and then the
// PlcPcd size: (n+1) positions of 4 bytes plus n descriptors of 8 bytes, which is 4 + 12n. Each
// descriptor has zero flags, the fc and a zero prm. With no pieces, the table is the single
// position 0.
std::string clx(std::vector<PlacedPiece> const& pieces, bool property_block) {
    std::string c;
    if (property_block) {
        c.push_back('\x01');
        append16(c, 3);
        c += std::string("\x03\x08\x01", 3);  // a paragraph property that readers skip
    }
    c.push_back('\x02');
    append32(c, static_cast<std::uint32_t>(4 + pieces.size() * 12));
    for (auto const& p : pieces) append32(c, p.cp_start);
    append32(c, pieces.empty() ? 0 : pieces.back().cp_end);
    for (auto const& p : pieces) {
        append16(c, 0);
        append32(c, p.fc);
        append16(c, 0);
    }
    return c;
}

// One character property page at the end of word (padded to a page
// boundary) and the bin table that points at it.
std::string property_page(std::string& word, std::vector<CharRun> const& runs,
                          std::vector<PlacedPiece> const& placed, std::vector<WordPiece> const& pieces,
                          bool paragraphs) {
    // With no runs, nothing is appended to word and the bin table is empty, so the header records
    // a length of 0.
    if (runs.empty()) return {};
    // The range check includes cp_end, so a position on a piece boundary resolves to the earlier
    // piece, and an unmatched position gives 0. Example: a compressed piece at 1024 maps cp 5 to
    // 1029; a UTF-16 piece at 1024 maps it to 1034.
    auto fc_of = [&](std::uint32_t cp) -> std::uint32_t {
        for (std::size_t i = 0; i < placed.size(); ++i) {
            if (cp >= placed[i].cp_start && cp <= placed[i].cp_end) {
                bool const compressed = pieces[i].compressed;
                std::uint32_t const offset = compressed ? (placed[i].fc & 0x3FFFFFFF) / 2 : placed[i].fc;
                return offset + (cp - placed[i].cp_start) * (compressed ? 1 : 2);
            }
        }
        return 0;
    };
    // Padding puts the page on a 512-byte boundary, so the page number is simply the offset
    // divided by 512.
    word.resize((word.size() + 511) / 512 * 512, '\0');
    auto const page_number = static_cast<std::uint32_t>(word.size() / 512);
    // The page starts with the run boundary offsets, followed by one slot per run. Properties are
    // packed downward from byte 511 at even offsets, each slot stores its property's offset
    // halved, and the last byte holds the run count.
    std::string page(512, '\0');
    std::size_t const crun = runs.size();
    std::size_t props_at = 511;
    for (std::size_t i = 0; i < crun; ++i) {
        put32(page, i * 4, fc_of(runs[i].cp_start));
        if (i + 1 == crun) put32(page, (i + 1) * 4, fc_of(runs[i].cp_end));
        std::string const& g = runs[i].grpprl;
        if (paragraphs) {
            // 0, the length in words, the style (0), the modifiers.
            std::size_t const words = (2 + g.size() + 1) / 2;
            // Example: a 3-byte grpprl gives words = 3 and (511 - 8) & ~1 = 502. The word count
            // goes at 503, the style at 504–505 and the grpprl from 506, and slot 251 goes in the
            // first byte of the run's 13-byte entry.
            props_at = (props_at - (2 + words * 2)) & ~std::size_t{1};
            page[props_at + 1] = static_cast<char>(words);
            page.replace(props_at + 4, g.size(), g);
            page[(crun + 1) * 4 + i * 13] = static_cast<char>(props_at / 2);
        } else {
            // Example: a 3-byte grpprl gives (511 - 4) & ~1 = 506. The length goes at 506 and the
            // bytes at 507–509, so the slot holds 253.
            props_at = (props_at - (g.size() + 1)) & ~std::size_t{1};
            page[props_at] = static_cast<char>(g.size());
            page.replace(props_at + 1, g.size(), g);
            page[(crun + 1) * 4 + i] = static_cast<char>(props_at / 2);
        }
    }
    page[511] = static_cast<char>(crun);
    word += page;
    // The bin table has one entry: the first and last offsets the page covers, then its page
    // number.
    std::string bin;
    append32(bin, fc_of(runs.front().cp_start));
    append32(bin, fc_of(runs.back().cp_end));
    append32(bin, page_number);
    return bin;
}

}  // namespace

std::vector<CfbStream> word_streams(std::vector<WordPiece> const& pieces, WordOptions const& options) {
    std::string word(1024, '\0');  // the FIB, then text from offset 1024
    std::vector<PlacedPiece> placed;
    std::uint32_t cp = 0;
    for (WordPiece const& p : pieces) {
        auto const offset = static_cast<std::uint32_t>(word.size());
        auto const chars = static_cast<std::uint32_t>(p.compressed ? p.bytes.size() : p.bytes.size() / 2);
        // A repeat count of 0 counts as 1. Each repeat lists the same bytes at the next positions;
        // for example, "abc" at 1024 with 2 repeats gives [0,3) and [3,6), both at fc 2048 |
        // 0x40000000.
        for (std::uint32_t r = 0; r < std::max<std::uint32_t>(options.piece_repeats, 1); ++r) {
            placed.push_back({cp, cp + chars, p.compressed ? (offset * 2) | 0x40000000u : offset});
            cp += chars;
        }
        // The bytes are stored once, however many times the piece table lists them.
        word += p.bytes;
    }
    // The decoy text sits after all pieces and before any property page.
    auto const decoy_offset = static_cast<std::uint32_t>(word.size());
    word += "DECOY\r";
    // By default the body is every listed position, repeats included, minus the text-box story at
    // the end.
    std::uint32_t const body = options.body_length.value_or(cp - options.text_box_length);
    std::string real = clx(placed, options.property_block);
    std::vector<WordPiece> per_placed;
    // This repeats each piece exactly as the placement loop does, so per_placed[i] describes
    // placed[i]. Both repeat counts must stay equal, or fc_of reads the wrong compression flag.
    for (WordPiece const& p : pieces) per_placed.insert(per_placed.end(), std::max<std::uint32_t>(options.piece_repeats, 1), p);
    // The character page is appended before the paragraph page, so their page numbers follow that
    // order. Both must exist before fib runs, because it needs their bin-table sizes.
    std::string const bin = property_page(word, options.char_runs, placed, per_placed, false);
    std::string const paragraph_bin = property_page(word, options.paragraph_runs, placed, per_placed, true);
    auto const clx_size = static_cast<std::uint32_t>(real.size());
    real += bin + paragraph_bin;
    auto const box_tables = text_box_tables(options.text_box_anchors, body);
    real += box_tables.first + box_tables.second + font_table(options.fonts);
    // The decoy piece table holds a single compressed piece of 6 characters at the decoy text,
    // with no property block.
    std::string decoy = clx({{0, 6, (decoy_offset * 2) | 0x40000000u}}, false);
    // Zero padding makes the decoy table stream at least as long as the real one.
    decoy.resize(std::max(decoy.size(), real.size()), '\0');
    // The header overwrites only the first kFibSize bytes of the 1024 reserved ones.
    word.replace(0, kFibSize, fib(options, body, clx_size, static_cast<std::uint32_t>(bin.size()),
                                  static_cast<std::uint32_t>(paragraph_bin.size())));

    // The same table1 option sets the header bit, so the stream that header names always holds the
    // real table.
    std::vector<CfbStream> streams{{"WordDocument", word},
                                   {"1Table", options.table1 ? real : decoy},
                                   {"0Table", options.table1 ? decoy : real}};
    // Extra streams follow the three Word streams and go through the same small/regular split.
    streams.insert(streams.end(), options.extra_streams.begin(), options.extra_streams.end());
    return streams;
}

CompoundImage make_word_document(std::vector<WordPiece> const& pieces, WordOptions const& options) {
    return make_compound_file(word_streams(pieces, options));
}

}  // namespace cw::documents::testkit
