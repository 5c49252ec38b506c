/*
 * Implements the model-file base classes' file entry points and the process-wide format registry.
 * ReadFromFile and WriteToFile open a stream through OpenDataFileStream, store the name without
 * its folder in SourceName, then pass the stream to the virtual stream method a format overrides.
 * Extensions are stored lower-cased, and lookup scans from the newest entry, so a later
 * registration of an extension shadows an earlier one.
 */
#include "meshes/vector_files.h"

#include <algorithm>
#include <filesystem>

#include "core/exceptions.h"

namespace kzmv {

namespace {

// Only ASCII A to Z change; characters go through unsigned char, so bytes above 127 pass through
// unchanged.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return text;
}

// The name after its last folder separator ("/" here, "\" and ":" in names written on
// other systems).
std::string WithoutFolder(const std::string& fileName) {
    const auto cut = fileName.find_last_of("/\\:");
    return cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

}  // namespace

void TDataFile::ReadFromFile(const std::string& fileName) {
    auto stream = OpenDataFileStream(fileName, TFileMode::fmOpenRead);
    // Set only after the open succeeds, so a missing file leaves the previous SourceName in place.
    SourceName = WithoutFolder(fileName);
    ReadFromStream(*stream);
}

void TDataFile::WriteToFile(const std::string& fileName) {
    auto stream = OpenDataFileStream(fileName, TFileMode::fmCreate);
    SourceName = WithoutFolder(fileName);
    WriteToStream(*stream);
}

void TDataFile::ReadFromStream(TStream&) { throw EAbstractError("Abstract Error"); }

void TDataFile::WriteToStream(TStream& stream) {
    throw EAssertionFailed(std::string("Export for ") + ClassName() + " to " + stream.ClassName() + " not available.");
}

void TVectorFile::SetNormalsOrientation(TMeshNormalsOrientation) {}

void TVectorFileFormatsList::Add(const std::string& extension, const std::string& description,
                                 TVectorFileClass formatClass) {
    entries_.push_back({formatClass, Lower(extension), description, 0});
}

TVectorFileClass TVectorFileFormatsList::FindExtension(const std::string& extension) const {
    const std::string wanted = Lower(extension);
    // Scanning from the back makes the last duplicate win: if "smd" is registered twice, the
    // second class is returned.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        if (entry->FileExtension == wanted) return entry->FormatClass;
    // An empty class has a null Create, so it tests false.
    return {};
}

TVectorFileFormatsList& ModelFormatRegistry() {
    // A function-local static is built on first use, so registrations made from other static
    // initialisers still find it constructed.
    static TVectorFileFormatsList registry;
    return registry;
}

void RegisterModelFormat(const std::string& extension, const std::string& description, TVectorFileClass formatClass) {
    ModelFormatRegistry().Add(extension, description, formatClass);
}

TVectorFileClass FindFormatByExtension(const std::string& extension) {
    return ModelFormatRegistry().FindExtension(extension);
}

TVectorFileClass FormatClassForFileName(const std::string& fileName) {
    // The extension follows the last "." when that dot stands after every folder separator.
    const auto dot = fileName.rfind('.');
    const auto folder = fileName.find_last_of("/\\:");
    std::string extension;
    // "dir/Ship.SMD" gives "SMD", which is looked up as "smd"; "a.b/mesh" has its dot before the
    // last "/", so the extension stays empty.
    if (dot != std::string::npos && (folder == std::string::npos || dot > folder)) extension = fileName.substr(dot + 1);
    if (TVectorFileClass found = FindFormatByExtension(extension)) return found;
    throw EInvalidVectorFile("Unknown file extension (" + extension +
                             "), maybe you forgot to add the support unit to your uses? (File" + Upper(extension) +
                             "?)");
}

std::unique_ptr<TStream> OpenDataFileStream(const std::string& fileName, TFileMode mode) {
    std::error_code error;
    // This overload of exists reports errors through `error` and returns false, so an unreadable
    // path is treated as not found.
    if (mode == TFileMode::fmCreate || std::filesystem::exists(fileName, error))
        return std::make_unique<TFileStream>(fileName, mode);
    throw Exception("File not found: \"" + fileName + "\"");
}

}  // namespace kzmv
