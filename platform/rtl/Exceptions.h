// The exception classes of the runtime. Messages are UTF-16 texts;
// what() gives them in UTF-8 for diagnostics.
#pragma once
#include "platform/rtl/Types.h"
#include <exception>

// Base of every exception class below. The message is held twice: as UTF-16 text for callers and
// as a UTF-8 copy that what() points into. The pointer from what() stays valid until SetMessage
// rebuilds the copy.
class Exception : public std::exception {
public:
    explicit Exception(String Message = {});
    const String& Message() const { return FMessage; }
    void SetMessage(String Message);
    const char* what() const noexcept override { return FUtf8.c_str(); }
    // Each class made by X_EXCEPTION, and EFileStreamError, overrides this with its own name, so a
    // handler holding only an Exception reference can tell the concrete class.
    virtual const char16_t* ClassName() const { return u"Exception"; }

private:
    String FMessage;
    // Rebuilt from FMessage by the constructor and by SetMessage, never on its own, so the two
    // texts always match.
    std::string FUtf8;
};

// Declares class Name deriving from Base, inherits Base's constructors, and has ClassName answer
// the name as a UTF-16 literal. The name is stringized and then given the u prefix, so
// X_EXCEPTION(EAbort, Exception) answers u"EAbort".
#define X_EXCEPTION(Name, Base)                                                                                        \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        const char16_t* ClassName() const override { return u## #Name; }                                               \
    };

// Catching a base also catches its descendants: EArgumentException takes
// EArgumentOutOfRangeException, EOutOfMemory takes EOutOfResources, and EStreamError takes the
// file, read and write errors.
X_EXCEPTION(EAbort, Exception)
X_EXCEPTION(EConvertError, Exception)
X_EXCEPTION(EListError, Exception)
X_EXCEPTION(EArgumentException, Exception)
X_EXCEPTION(EArgumentOutOfRangeException, EArgumentException)
X_EXCEPTION(EOutOfMemory, Exception)
// A resource of the system (a picture handle, a stream the control reads) ran out or failed.
X_EXCEPTION(EOutOfResources, EOutOfMemory)
X_EXCEPTION(EInvalidCast, Exception)
X_EXCEPTION(EInvalidOperation, Exception)
X_EXCEPTION(EInvalidPointer, Exception)
X_EXCEPTION(ENotImplemented, Exception)
X_EXCEPTION(EComponentError, Exception)
X_EXCEPTION(EClassNotFound, Exception)
X_EXCEPTION(EStringListError, Exception)
X_EXCEPTION(EStreamError, Exception)
// Carries the errno of a refused open, which callers record as a sub-code.
class EFileStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
    // Written out by hand rather than through X_EXCEPTION because the class adds a field.
    const char16_t* ClassName() const override { return u"EFileStreamError"; }
    // The inherited constructors take only a message, so the thrower sets this after construction;
    // it stays 0 otherwise.
    int ErrorCode = 0;
};
// Both inherit ErrorCode from EFileStreamError and only change the name ClassName answers.
X_EXCEPTION(EFCreateError, EFileStreamError)
X_EXCEPTION(EFOpenError, EFileStreamError)
X_EXCEPTION(EReadError, EStreamError)
X_EXCEPTION(EWriteError, EStreamError)
X_EXCEPTION(EOSError, Exception)

// The class library's messages that callers and tests compare against.
namespace RtlText {
// Callers fill the %d and %s placeholders; InvalidFormat is filled by RaiseInvalidFormat, which
// swaps its %s for the raw format text.
inline constexpr const char16_t* ArgumentOutOfRange = u"Argument out of range";
inline constexpr const char16_t* ListIndexError = u"List index out of bounds (%d)";
inline constexpr const char16_t* ListCapacityError = u"List capacity out of bounds (%d)";
inline constexpr const char16_t* ListCountError = u"List count out of bounds (%d)";
inline constexpr const char16_t* DuplicateString = u"String list does not allow duplicates";
inline constexpr const char16_t* SortedListError = u"Operation not allowed on sorted list";
inline constexpr const char16_t* AssignError = u"Cannot assign a %s to a %s";
inline constexpr const char16_t* DuplicateName = u"A component named %s already exists";
inline constexpr const char16_t* InvalidName = u"''%s'' is not a valid component name";
inline constexpr const char16_t* OutOfMemory = u"Out of memory";
inline constexpr const char16_t* InvalidFormat = u"Format '%s' invalid or incompatible with argument";
inline constexpr const char16_t* ReadError = u"Stream read error";
inline constexpr const char16_t* WriteError = u"Stream write error";
inline constexpr const char16_t* FCreateError = u"Cannot create file \"%s\". %s";
inline constexpr const char16_t* FOpenError = u"Cannot open file \"%s\". %s";
inline constexpr const char16_t* ClassNotFound = u"Class %s not found";
}
