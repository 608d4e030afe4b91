#pragma once
// Class descriptors and the registry of classes by name.
//
// A descriptor is one static object per class that answers the class-level queries and, in the
// descriptors of concrete kinds, creates instances. The descriptor type of a subclass derives from
// the descriptor type of its base class, which is what InheritsFrom tests; TClassDescriptorOf
// gives each class its own descriptor type:
//
//   class TMyParametersClass : public TClassDescriptorOf<TMyParameters, TBaseParametersClass> {};
//   static const TMyParametersClass& Class() { static const TMyParametersClass d; return d; }
//
// Classes that are looked up by name are registered once (at their unit's start) with
// RegisterClass. All of this runs on the main thread.

#include "Platform.Exceptions.h"

#include <string>
#include <string_view>
#include <typeinfo>

BRELVO_DECLARE_EXCEPTION(EClassNotFound, Exception, "Platform.Gui.Classes");
// Creating an instance of a class that only describes an abstract base.
BRELVO_DECLARE_EXCEPTION(EAbstractError, Exception, "Platform.Gui.Classes");

class TClassDescriptor {
public:
    virtual ~TClassDescriptor() = default;
    // The name of the described class, e.g. "TBrelvo3FrameFilesParameters".
    virtual std::string ClassName() const = 0;
    // True when the described class is `ancestor`'s class or one derived from it.
    bool InheritsFrom(const TClassDescriptor& ancestor) const {
        return ancestor.IsAncestorOf(*this);
    }
    // True for the same class (the same descriptor type), whichever descriptor object.
    bool SameClass(const TClassDescriptor& other) const {
        return InheritsFrom(other) && other.InheritsFrom(*this);
    }

protected:
    // Whether `descendant`'s descriptor is of this descriptor's own type or derived from it.
    virtual bool IsAncestorOf(const TClassDescriptor& descendant) const = 0;
};

// The class name of a type as written in the source, without namespaces.
std::string DemangledClassName(const std::type_info& type);
// The class name of an object's dynamic type (the table logs its own class name this way).
template <class T> std::string ClassNameOf(const T& object) {
    return DemangledClassName(typeid(object));
}

// The descriptor of class T whose base class is described by TBase (itself a descriptor type).
template <class T, class TBase = TClassDescriptor> class TClassDescriptorOf : public TBase {
public:
    using TBase::TBase;
    std::string ClassName() const override { return DemangledClassName(typeid(T)); }

protected:
    bool IsAncestorOf(const TClassDescriptor& descendant) const override {
        return dynamic_cast<const TClassDescriptorOf*>(&descendant) != nullptr;
    }
};

// Registers a descriptor under its class name (letter case ignored). Registering the same object
// again does nothing; another descriptor of the same name replaces the earlier one.
void RegisterClass(const TClassDescriptor& descriptor);
void UnRegisterClass(const TClassDescriptor& descriptor);
// The registered descriptor of that name, or null.
const TClassDescriptor* FindClass(std::string_view className);
// The same; raises EClassNotFound for an unknown name.
const TClassDescriptor& GetClass(std::string_view className);
// The registered descriptor of that name when it is a TDescriptor, else null.
template <class TDescriptor> const TDescriptor* FindClassOf(std::string_view className) {
    return dynamic_cast<const TDescriptor*>(FindClass(className));
}
