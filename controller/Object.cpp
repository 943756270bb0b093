#include "controller/Object.h"

#include <algorithm>

void Object::AddChild(Object* child)
{
    if (!child || child->m_parent || child->m_adopted)
        return;
    if (std::find(m_children.begin(), m_children.end(), child) != m_children.end())
        return;
    child->m_adopted = true;
    m_children.push_back(child);
    child->m_parent = this;
}

Object::~Object()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // A child deleted by other code (also while the parent tears down) leaves a hole, so the
    // parent never deletes it a second time; siblings keep their positions.
    if (m_parent && !m_deletedByParent) {
        auto& siblings = m_parent->m_children;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            *it = nullptr;
    }
    // The length is read again at every step: children added meanwhile go in this teardown too.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Object* child = m_children[i];
        if (!child)
            continue;
        child->m_deletedByParent = true;
        delete child;
        m_children[i] = nullptr;
    }
}
