#pragma once

#include "XqBase/common/String.h"
#include "controller/Trackable.h"

#include <vector>

// Named node of an ownership tree: a parent deletes its children, first added first, when it is
// destroyed. An object tree belongs to one thread at a time; nothing here locks.
class Object : public Trackable {
public:
    explicit Object(XqCore::Private::String name) : m_name(std::move(name)) {}
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Takes ownership of child; ignored for null, for a child that already has (or had) a parent and
    // for one already present.
    void AddChild(Object* child);

    const XqCore::Private::String& GetName() const { return m_name; }
    // Only while no parent keeps the object in a list by its name.
    void Rename(XqCore::Private::String name) { m_name = std::move(name); }
    Object* GetParent() const { return m_parent; }
    // Owned children in order of addition; an entry is null where that child was destroyed early.
    const std::vector<Object*>& GetChildren() const { return m_children; }

private:
    XqCore::Private::String m_name;
    bool m_destroyed = false;
    bool m_adopted = false;
    // Set by the parent just before it deletes this child, so the child leaves the list alone.
    bool m_deletedByParent = false;
    Object* m_parent = nullptr;
    std::vector<Object*> m_children;
};
