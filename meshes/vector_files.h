#pragma once
// Model files: the readers and writers of model formats, and the process-wide registry that
// picks one by the file name's extension.
#include <memory>
#include <string>
#include <vector>

#include "core/streams.h"

namespace kzmv {

class TBaseMesh;
enum class TMeshNormalsOrientation : std::uint8_t;

enum TDataFileCapability : std::uint8_t { dfcRead = 1 << 0, dfcWrite = 1 << 1 };
using TDataFileCapabilities = std::uint8_t;

// A file format bound to the object it reads into or writes from.
class TDataFile {
public:
    virtual ~TDataFile() = default;
    TDataFile(const TDataFile&) = delete;
    TDataFile& operator=(const TDataFile&) = delete;

    virtual const char* ClassName() const = 0;
    // Read only, unless a format says otherwise.
    virtual TDataFileCapabilities Capabilities() const { return dfcRead; }

    // The file name the data came with; frames and animations are named after it.
    std::string SourceName;

    // SourceName := the name without its folder; the file is opened through OpenDataFileStream.
    virtual void ReadFromFile(const std::string& fileName);
    virtual void WriteToFile(const std::string& fileName);
    // Raises EAbstractError: a format must provide it.
    virtual void ReadFromStream(TStream& stream);
    // Raises EAssertionFailed "Export for <class> to <stream class> not available.".
    virtual void WriteToStream(TStream& stream);

protected:
    TDataFile() = default;
};

class TVectorFile : public TDataFile {
public:
    explicit TVectorFile(TBaseMesh& owner) : owner_(owner) {}
    TBaseMesh& Owner() const { return owner_; }
    // Given by the mesh's ConfigureReader before a read; the formats here do not use it.
    virtual void SetNormalsOrientation(TMeshNormalsOrientation orientation);

private:
    TBaseMesh& owner_;
};

// A class reference of a model format.
struct TVectorFileClass {
    const char* ClassName = nullptr;
    std::unique_ptr<TVectorFile> (*Create)(TBaseMesh& owner) = nullptr;

    explicit operator bool() const { return Create != nullptr; }
    bool operator==(const TVectorFileClass& other) const { return Create == other.Create; }
};

template <class T>
TVectorFileClass VectorFileClassOf() {
    return {T::StaticClassName,
            [](TBaseMesh& owner) -> std::unique_ptr<TVectorFile> { return std::make_unique<T>(owner); }};
}

struct TVectorFileFormat {
    TVectorFileClass FormatClass;
    std::string FileExtension;  // without its dot, lower case
    std::string FormatDescription;
    int DescriptionStringId = 0;
};

// Entries in registration order; duplicates allowed, the last one wins a lookup.
class TVectorFileFormatsList {
public:
    void Add(const std::string& extension, const std::string& description, TVectorFileClass formatClass);
    TVectorFileClass FindExtension(const std::string& extension) const;
    const std::vector<TVectorFileFormat>& Entries() const { return entries_; }

private:
    std::vector<TVectorFileFormat> entries_;
};

TVectorFileFormatsList& ModelFormatRegistry();
void RegisterModelFormat(const std::string& extension, const std::string& description, TVectorFileClass formatClass);
// None (an empty class) when no entry has that extension, compared lower-cased.
TVectorFileClass FindFormatByExtension(const std::string& extension);
// Raises EInvalidVectorFile for a name whose extension nobody registered.
TVectorFileClass FormatClassForFileName(const std::string& fileName);

// Opens a file for reading or creates one; for reading, a missing file raises
// Exception "File not found: \"<name>\"".
std::unique_ptr<TStream> OpenDataFileStream(const std::string& fileName, TFileMode mode);

}  // namespace kzmv
