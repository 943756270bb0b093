#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/Enum.h"
#include "canvas/core/Window.h"

#include <vector>

namespace UI {
class ScrollView;
class Text;
} // namespace UI

XQ_ENUM(TaskItemState, unsigned, FUTURE = 0, WORKING = 1, DONE = 2);

// One task of a task list, built from a layout that gives it a "Text" label and the icons
// "Future Icon", "Working Icon" and "Done Icon", of which its state shows exactly one.
// UI thread only.
class TaskListItem : public UI::Window {
public:
    TaskListItem(UI::Frame* frame, UI::Window* parent, String name, String layoutKey, String text);
    ~TaskListItem() override;

    void OnLayoutLoaded() override;
    void OnChildRemoved(UI::Window* child) override;

    void SetState(unsigned state);
    // Throws std::runtime_error "TaskItemState::_from_integral: invalid argument" for a stored
    // value that is no state.
    TaskItemState GetState() const;
    void SetTextColor(std::uint32_t argb);
    // The text child's own text, not the "Text" property.
    String GetText() const;
    void SetText(const String& text);

private:
    void ShowStateIcon();

    UI::Text* m_text = nullptr;
    UI::Window* m_doneIcon = nullptr;
    UI::Window* m_workingIcon = nullptr;
    UI::Window* m_futureIcon = nullptr;
};

namespace UI {

// A vertical list of tasks in a scroll view: tasks before the current one are done, the current
// one is working, the rest are to come, each state with its own text colour. UI thread only.
class TaskListBox : public Window {
public:
    struct Task {
        TaskItemState state = TaskItemState::FUTURE;
        String text;
    };

    TaskListBox(Frame* frame, Window* parent, String name);
    ~TaskListBox() override;

    void OnResized() override;
    virtual void SetTasks(const std::vector<String>& tasks, XqCore::Private::checked_value<unsigned> current = {});
    virtual void SetCurrentTask(XqCore::Private::checked_value<unsigned> index);
    XqCore::Private::checked_value<unsigned> GetCurrentTask() const { return m_currentTask; }
    void SetTaskText(unsigned index, const String& text);
    void SetTaskState(unsigned index, TaskItemState state);
    void SetTask(unsigned index, const Task& task);
    void SetAllTaskStates(TaskItemState state);

    ScrollView* GetScrollView() const { return m_scrollView; }
    std::vector<TaskListItem*> GetItems() const;

protected:
    void RebuildItems(const std::vector<String>& tasks);
    void UpdateTextColors();

private:
    void OnPropertyChanged();
    TaskListItem* ItemAt(unsigned index) const;

    ScrollView* m_scrollView = nullptr;
    XqCore::Private::checked_value<unsigned> m_currentTask;
};

// A task list whose caller sets the state of each task.
class MultiTaskListBox : public TaskListBox {
public:
    using TaskListBox::TaskListBox;
    void SetTasks(const std::vector<String>& tasks, XqCore::Private::checked_value<unsigned> current = {}) override;
    void SetCurrentTask(XqCore::Private::checked_value<unsigned>) override {}
};

} // namespace UI
