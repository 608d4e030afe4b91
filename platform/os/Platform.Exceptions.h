#pragma once
// The program's exception hierarchy. Each class knows its own name and the unit that declares it,
// so debug lines can name an exception without run-time type information.

#include <exception>
#include <string>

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
BRELVO_DECLARE_EXCEPTION(EInOutError, Exception, "Platform.Exceptions");
BRELVO_DECLARE_EXCEPTION(EArgumentException, Exception, "Platform.Exceptions");
BRELVO_DECLARE_EXCEPTION(ERegistryException, Exception, "Platform.Registry");
BRELVO_DECLARE_EXCEPTION(EIniFileException, Exception, "Platform.IniFiles");

// Class and unit name of any exception: the program's own report themselves, library exceptions
// get their demangled type name and the unit "std".
std::string ExceptionClassName(const std::exception& e);
std::string ExceptionUnitName(const std::exception& e);
