// The text of a stream, its lines and the fields of a line.
#include <algorithm>
#include <bit>

#include "core/exceptions.h"
#include "model_files/smd_text.h"
#include "model_files/smd_text_scanning.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kzmv {

using smd_text::ClassifyBlock;
using smd_text::IsBlankChar;
using smd_text::TBlockMasks;

#if defined(__SSE2__)
smd_text::TBlockMasks smd_text::ClassifyBlock(const char* block) noexcept {
    TBlockMasks masks;
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i zero = _mm_setzero_si128();
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i upToSpace = _mm_cmpeq_epi8(_mm_min_epu8(bytes, space), bytes);
        const __m128i blank = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, zero), upToSpace);
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, quote));
        masks.blank |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(blank))) << (16 * part);
        masks.commaOrQuote |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(special)))
                              << (16 * part);
    }
    return masks;
}
#else
smd_text::TBlockMasks smd_text::ClassifyBlock(const char* block) noexcept {
    TBlockMasks masks;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (IsBlankChar(block[i])) masks.blank |= bit;
        if (block[i] == ',' || block[i] == '"') masks.commaOrQuote |= bit;
    }
    return masks;
}
#endif

namespace {

// The first CR, LF or NUL in [from, end), or end.
const char* FindBreakOrNul(const char* from, const char* end) noexcept {
    const char* p = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)),
                                           _mm_cmpeq_epi8(bytes, nul));
        if (const int mask = _mm_movemask_epi8(found); mask != 0) return p + std::countr_zero(unsigned(mask));
    }
#endif
    for (; p < end; ++p)
        if (*p == '\r' || *p == '\n' || *p == '\0') return p;
    return end;
}

// The fields (runs of non-blank characters) that end in one block of 64 characters starting at
// `base`, handed to onField(start, length) in line order. previousNonBlank and fieldStart carry
// a field that runs on from one block to the next.
template <typename OnField>
void ScanBlockFields(const TBlockMasks& masks, std::size_t base, std::uint64_t& previousNonBlank,
                     std::size_t& fieldStart, OnField&& onField) {
    const std::uint64_t nonBlank = ~masks.blank;
    const std::uint64_t nonBlankBefore = (nonBlank << 1) | previousNonBlank;
    const std::uint64_t starts = nonBlank & ~nonBlankBefore;
    const std::uint64_t ends = masks.blank & nonBlankBefore;
    previousNonBlank = nonBlank >> 63;
    // Starts and ends alternate along the line.
    for (std::uint64_t events = starts | ends; events != 0; events &= events - 1) {
        const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(events));
        if ((starts >> (at - base)) & 1u)
            fieldStart = at;
        else
            onField(fieldStart, at - fieldStart);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The text and its lines

TSmdText::TSmdText(TStream& stream) {
    if (const auto bytes = stream.ViewToEnd()) {
        view_ = std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    } else {
        copy_ = stream.ReadToEnd();
        view_ = copy_;
    }
}

TSmdLineCursor::TSmdLineCursor(std::string_view text) noexcept
    : start_(text.data()), lineEnd_(text.data()), textEnd_(text.data() + text.size()), bytesEnd_(textEnd_) {
    FindLineEnd();
}

void TSmdLineCursor::FindLineEnd() noexcept {
    atEnd_ = start_ >= textEnd_;
    if (atEnd_) return;
    lineEnd_ = FindBreakOrNul(start_, textEnd_);
    if (lineEnd_ < textEnd_ && *lineEnd_ == '\0') {
        // The text ends here: a line cut by the NUL is its last one, and a NUL right at the
        // start of a line leaves none.
        textEnd_ = lineEnd_;
        atEnd_ = start_ == textEnd_;
    }
}

std::size_t TSmdLineCursor::LinesLeftBound() const noexcept {
    std::size_t breaks = 0;
    const char* p = start_;
#if defined(__SSE2__)
    // Sixteen byte counters at a time, added up before any can overflow.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    while (textEnd_ - p >= 16) {
        const char* const stop = p + 16 * std::min<std::ptrdiff_t>((textEnd_ - p) / 16, 255);
        __m128i counts = zero;
        for (; p < stop; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counts = _mm_sub_epi8(counts, _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        breaks += std::size_t(_mm_cvtsi128_si32(sums)) + std::size_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; p < textEnd_; ++p) breaks += (*p == '\r') + (*p == '\n');
    return breaks + 1;
}

std::string_view TSmdLineCursor::Line() const {
    if (atEnd_) ThrowListIndexError(index_);
    return {start_, static_cast<std::size_t>(lineEnd_ - start_)};
}

void TSmdLineCursor::Next() noexcept {
    ++index_;
    if (atEnd_) return;
    const char* p = lineEnd_;
    if (p < textEnd_) {
        ++p;
        if (p[-1] == '\r' && p < textEnd_ && *p == '\n') ++p;
    }
    start_ = p;
    FindLineEnd();
}

// ---------------------------------------------------------------------------------------
// Fields
//
// The line is copied into the list's own buffer and split in place: fields are views into
// that copy, and a doubled quote inside a quoted field is collapsed by moving the rest of
// the field left, which never overtakes the reading position.
//
// - Blanks (codes 1 to 32) before the first field are skipped; a blank or empty line has no
//   fields.
// - A field that begins with a double quote runs to the next lone double quote; two double
//   quotes in a row stand for one. A quoted field without its closing quote takes the rest
//   of the line. Text right after a closing quote, with no separator between, starts the
//   next field ("\"ab\"cd" gives ab and cd).
// - Any other field runs up to the next blank or comma; a double quote inside it is an
//   ordinary character.
// - After a field, blanks, then at most one comma and the blanks after it, are skipped. A
//   comma right after another comma thus gives an empty field, and a comma that is the very
//   last character of the line gives an empty last field. A comma followed only by blanks
//   gives no further field.

void TSmdFieldList::Split(std::string_view line) {
    // The copy keeps the capacity of earlier, longer lines. Blank padding up to whole blocks
    // lets the block path read full blocks and closes the last field without a special case.
    line_.assign(line);
    line_.append(BlockSize - line.size() % BlockSize, ' ');
    fields_.clear();
    if (SplitPlainByBlocks(line.size())) return;
    fields_.clear();
    SplitGeneral(line.size());
}

void TSmdFieldList::SplitGeneral(std::size_t length) {
    char* p = line_.data();
    char* const end = p + length;
    const auto skipBlanks = [&] {
        while (p < end && IsBlankChar(*p)) ++p;
    };

    skipBlanks();
    while (p < end) {
        if (*p == '"') {
            char* const begin = ++p;
            char* out = begin;
            while (p < end) {
                if (*p == '"') {
                    if (p + 1 < end && p[1] == '"') {
                        *out++ = '"';
                        p += 2;
                        continue;
                    }
                    ++p;  // the closing quote
                    break;
                }
                *out++ = *p++;
            }
            fields_.emplace_back(begin, static_cast<std::size_t>(out - begin));
        } else {
            char* const begin = p;
            while (p < end && !IsBlankChar(*p) && *p != ',') ++p;
            fields_.emplace_back(begin, static_cast<std::size_t>(p - begin));
        }
        skipBlanks();
        if (p < end && *p == ',') {
            if (p + 1 == end) fields_.emplace_back();
            ++p;
            skipBlanks();
        }
    }
}

// Lines without commas and double quotes (every number line) have the simplest fields: the
// runs of non-blank characters. Their ends are found from bit masks of 64 characters at a
// time instead of a branch per character, which keeps the splitter out of mispredicted
// branches at every field boundary. Returns false, with fields_ in an unfinished state,
// when the line holds a comma or a double quote.
bool TSmdFieldList::SplitPlainByBlocks(std::size_t length) {
    const char* const text = line_.data();
    std::uint64_t previousNonBlank = 0;  // the last character of the block before
    std::size_t fieldStart = 0;
    for (std::size_t base = 0; base <= length; base += BlockSize) {
        const TBlockMasks masks = ClassifyBlock(text + base);
        if (masks.commaOrQuote != 0) return false;
        ScanBlockFields(masks, base, previousNonBlank, fieldStart,
                        [&](std::size_t start, std::size_t size) { fields_.emplace_back(text + start, size); });
    }
    return true;
}

std::string_view TSmdFieldList::operator[](int index) const {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    return fields_[static_cast<std::size_t>(index)];
}

}  // namespace kzmv
