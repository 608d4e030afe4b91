#pragma once
// The program's exception hierarchy. Each class knows its own name and the unit that declares it,
// so debug lines can name an exception without run-time type information.

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const noexcept { return FMessage; }
    virtual const char* ClassName() const noexcept { return "Exception"; }
    virtual const char* UnitName() const noexcept { return "Platform.Exceptions"; }

private:
    std::string FMessage;
};

// Declares an exception class with its name and unit in one line.
#define BRELVO_DECLARE_EXCEPTION(Name, Base, Unit)                                                 \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* ClassName() const noexcept override { return #Name; }                          \
        const char* UnitName() const noexcept override { return Unit; }                            \
    }

BRELVO_DECLARE_EXCEPTION(EConvertError, Exception, "Platform.Exceptions");
// A failed file operation. ErrorCode() is the system's error number (errno) behind it, 0 when
// there is none: a caller tells the causes apart by it, never by the words of the message.
class EInOutError : public Exception {
public:
    explicit EInOutError(std::string message, int errorCode = 0)
        : Exception(std::move(message)), FErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return FErrorCode; }
    const char* ClassName() const noexcept override { return "EInOutError"; }
    const char* UnitName() const noexcept override { return "Platform.Exceptions"; }

private:
    int FErrorCode;
};
// The lock of a store could not be taken: ErrorCode() is EWOULDBLOCK when another holder kept it
// for the whole wait, else why the lock file could not be opened (EROFS, EACCES, ...).
BRELVO_DECLARE_EXCEPTION(EFileLockError, EInOutError, "Platform.Exceptions");
// A store that is there but cannot be read, so nothing was written over it.
BRELVO_DECLARE_EXCEPTION(EUnreadableStoreError, EInOutError, "Platform.Exceptions");
BRELVO_DECLARE_EXCEPTION(EArgumentException, Exception, "Platform.Exceptions");
BRELVO_DECLARE_EXCEPTION(ERegistryException, Exception, "Platform.Registry");
BRELVO_DECLARE_EXCEPTION(EIniFileException, Exception, "Platform.IniFiles");

// Class and unit name of any exception: the program's own report themselves, library exceptions
// get their demangled type name and the unit "std".
std::string ExceptionClassName(const std::exception& e);
std::string ExceptionUnitName(const std::exception& e);
