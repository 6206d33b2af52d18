// .docx: a zip package whose main part is found through the officeDocument
// relationship in _rels/.rels. Only the relationships and the main part are
// read, and at most 64 MiB is inflated from the package in all.

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/documents/documents.h"
#include "platform/linux/documents/docx_styles.h"
#include "platform/linux/documents/docx_text.h"
#include "platform/linux/documents/messages.h"
#include "platform/linux/documents/readers.h"
#include "platform/linux/documents/result.h"
#include "platform/linux/documents/zip_archive.h"

namespace cw::documents {
namespace {

constexpr std::size_t kReadBudget = 64u * 1024 * 1024;
constexpr std::string_view kOfficeDocumentType = "/relationships/officeDocument";


int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Relationship targets are URIs: percent-escapes stand for the bytes of the
// UTF-8 part name.
std::string percent_decode(std::string_view uri) {
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && hex_digit(uri[i + 1]) >= 0 &&
            hex_digit(uri[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit(uri[i + 1]) * 16 + hex_digit(uri[i + 2])));
            i += 2;
        } else {
            out.push_back(uri[i]);
        }
    }
    return out;
}

// Targets are relative to the folder of the part whose relationships name
// them (the package root for _rels/.rels), or absolute with a leading "/".
std::string part_name(std::string_view target, std::string_view folder = {}) {
    std::string name = percent_decode(target);
    if (name.starts_with('/')) {
        while (name.starts_with('/')) name.erase(0, 1);
    } else {
        name = std::string(folder) + name;
    }
    while (name.starts_with("./")) name.erase(0, 2);
    return name;
}

// The part a relationship of the given type names, or nullopt when there is
// none. The caller has checked that rels parses.
std::optional<std::string> related_part(pugi::xml_document const& rels, std::string_view type_suffix,
                                        std::string_view folder = {}) {
    for (pugi::xml_node const r : rels.document_element().children()) {
        std::string_view const type = r.attribute("Type").value();
        std::string_view const mode = r.attribute("TargetMode").value();
        if (type.ends_with(type_suffix) && mode != "External") {
            return part_name(r.attribute("Target").value(), folder);
        }
    }
    return std::nullopt;
}

// The styles part, found through the main part's own relationships. A
// package without one (or with a broken one) hides nothing by style.
HiddenStyles styles_of(ZipArchive& archive, std::string const& main) {
    std::size_t const slash = main.rfind('/');
    std::string const folder = slash == std::string::npos ? "" : main.substr(0, slash + 1);
    std::string const file = slash == std::string::npos ? main : main.substr(slash + 1);
    std::string rels_xml;
    if (archive.read(folder + "_rels/" + file + ".rels", rels_xml) != ZipArchive::ReadStatus::kOk) return {};
    pugi::xml_document rels;
    if (!rels.load_buffer_inplace(rels_xml.data(), rels_xml.size(), kDocxParseOptions)) return {};
    auto const styles = related_part(rels, "/relationships/styles", folder);
    std::string xml;
    if (!styles || archive.read(*styles, xml) != ZipArchive::ReadStatus::kOk) return {};
    return hidden_styles(xml);
}

ExtractResult failure_for(ZipArchive::ReadStatus status) {
    switch (status) {
        case ZipArchive::ReadStatus::kTooLarge: return failure(messages::kTooLarge);
        case ZipArchive::ReadStatus::kEncrypted: return failure(messages::kPasswordProtected);
        case ZipArchive::ReadStatus::kMissing: return failure(messages::kNotWordDocx);
        case ZipArchive::ReadStatus::kDamaged:
        case ZipArchive::ReadStatus::kOk: break;
    }
    return failure(messages::kDamagedDocx);
}

ExtractResult extract_package(ZipArchive& archive) {
    std::string rels_xml;
    auto status = archive.read("_rels/.rels", rels_xml);
    if (status != ZipArchive::ReadStatus::kOk) return failure_for(status);
    pugi::xml_document rels;
    if (!rels.load_buffer_inplace(rels_xml.data(), rels_xml.size(), kDocxParseOptions)) {
        return failure(messages::kDamagedDocx);
    }
    std::optional<std::string> const main = related_part(rels, kOfficeDocumentType);
    if (!main) return failure(messages::kNotWordDocx);
    std::string xml;
    status = archive.read(*main, xml);
    if (status != ZipArchive::ReadStatus::kOk) return failure_for(status);
    return docx_text_from_xml(xml, styles_of(archive, *main));
}

}  // namespace

ExtractResult read_docx(std::string_view bytes) {
    if (is_blank(bytes)) return empty_document();
    // A password-protected .docx is not a zip at all but an encrypted
    // package inside a compound file, as is a .doc saved under a .docx name;
    // word processors also save RTF under any name.
    if (Reader const reader = reader_for_content(bytes); reader != nullptr && reader != read_docx) return reader(bytes);
    ZipArchive archive(bytes, kReadBudget);
    switch (archive.status()) {
        case ZipArchive::OpenStatus::kOk: return extract_package(archive);
        case ZipArchive::OpenStatus::kNotZip: return failure(messages::kNotDocx);
        case ZipArchive::OpenStatus::kDamaged: break;
    }
    return failure(messages::kDamagedDocx);
}

}  // namespace cw::documents
