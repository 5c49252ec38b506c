#pragma once
// The error classes of the system. Every failure the figure window can show is one of these;
// the message text is what the user reads in the message box.
#include <exception>
#include <string>

namespace kzmv {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }
    // The class name as the user-facing tools report it (for example "EConvertError").
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string message_;
};

#define KZMV_EXCEPTION_CLASS(Name, Base)                                  \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        const char* ClassName() const noexcept override { return #Name; } \
    }

// Where a call was made in the sources: the file (its path from the source root), the line and
// the function, as the call's default arguments take them from the compiler.
struct TSourcePlace {
    const char* File = "";
    unsigned Line = 0;
    const char* Function = "";
};

// A failed precondition: a programming error, never bad input. The message is the system's
// ("Assertion failure"); where the check failed is kept beside it, for the tools and tests to
// print.
class EAssertionFailed : public Exception {
public:
    explicit EAssertionFailed(std::string message, const char* file = __builtin_FILE(),
                              unsigned line = __builtin_LINE(), const char* function = __builtin_FUNCTION())
        : Exception(std::move(message)), where_{file, line, function} {}
    const char* ClassName() const noexcept override { return "EAssertionFailed"; }
    const TSourcePlace& Where() const noexcept { return where_; }
    // "core/vector_lists.cpp:120, in Insert": the file, the line and the function.
    std::string WhereText() const;

private:
    TSourcePlace where_;
};
KZMV_EXCEPTION_CLASS(EListError, Exception);
KZMV_EXCEPTION_CLASS(EStringListError, Exception);
KZMV_EXCEPTION_CLASS(EConvertError, Exception);
KZMV_EXCEPTION_CLASS(EInvalidCast, Exception);
KZMV_EXCEPTION_CLASS(EFilerException, Exception);
KZMV_EXCEPTION_CLASS(EInvalidFileSignature, Exception);
KZMV_EXCEPTION_CLASS(EStreamError, Exception);
KZMV_EXCEPTION_CLASS(EFOpenError, EStreamError);
KZMV_EXCEPTION_CLASS(EFCreateError, EStreamError);
KZMV_EXCEPTION_CLASS(EReadError, EStreamError);
KZMV_EXCEPTION_CLASS(EResNotFound, Exception);
KZMV_EXCEPTION_CLASS(EInvalidGraphic, Exception);
KZMV_EXCEPTION_CLASS(ETexture, Exception);
KZMV_EXCEPTION_CLASS(EInvalidVectorFile, Exception);
// No OpenGL context could be made where one was asked for without a window system.
KZMV_EXCEPTION_CLASS(EOpenGLContextError, Exception);
// A mesh that cannot be written to an interchange format, or a format that is not known.
KZMV_EXCEPTION_CLASS(EMeshExport, Exception);
// A late-bound operation that a class was expected to provide and did not.
KZMV_EXCEPTION_CLASS(EAbstractError, Exception);

#undef KZMV_EXCEPTION_CLASS

// Raises EAssertionFailed("Assertion failure"), which records the caller's place, when a
// precondition does not hold.
inline void Assert(bool condition, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                   const char* function = __builtin_FUNCTION()) {
    if (!condition) throw EAssertionFailed("Assertion failure", file, line, function);
}

// The message of an error for a tool's output: the message, and for a failed assertion where it
// failed ("Assertion failure (at core/vector_lists.cpp:120, in ...)").
std::string ErrorText(const Exception& error);

// "List index out of bounds (%d)", the error of every checked index.
[[noreturn]] void ThrowListIndexError(long long index);

}  // namespace kzmv
