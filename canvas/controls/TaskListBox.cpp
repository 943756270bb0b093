/*
 * Shows tasks as a vertical stack of items in a scroll view, each item built from a layout with a
 * text and three state icons. The scroll view's contents are the only list of items; GetItems
 * filters them on each call, and task indices count within that result. SetTasks rebuilds the
 * items, SetCurrentTask derives each state from its position, and UpdateTextColors then colours
 * the texts by state, so states have to be set before colours. A property change reloads the
 * items' layouts in place.
 */
#include "canvas/controls/TaskListBox.h"

#include "canvas/widgets/ScrollView.h"
#include "canvas/widgets/Text.h"

using XqCore::Private::checked_value;
using XqCore::Private::String;

TaskListItem::TaskListItem(UI::Frame* frame, UI::Window* parent, String name, String layoutKey, String text)
    : UI::Window(frame, parent, std::move(name))
{
    SetLayoutKey(layoutKey);
    // The key is set first, and the layout is loaded before the handlers below are connected, so
    // they have children to work on.
    LoadOwnLayout();
    const Trackable& self = *this;
    AddProperty("Text", "String", text);
    GetPropertyChangedSignal("Text").Connect(self, [this] {
        if (m_text)
            m_text->SetText(GetValue<String>("Text").value);
    });
    SetValue<String>("Text", text);
    // A new item shows what its layout shows until a state is set.
    AddProperty("State", "UInt", 0u);
    GetPropertyChangedSignal("State").Connect(self, [this] { ShowStateIcon(); });
}

TaskListItem::~TaskListItem() = default;

// The text window is kept only when all three icons were found too. Otherwise m_text stays null:
// the text and colour setters do nothing and GetText returns an empty string.
void TaskListItem::OnLayoutLoaded()
{
    m_futureIcon = FindChild("Future Icon");
    m_workingIcon = FindChild("Working Icon");
    m_doneIcon = FindChild("Done Icon");
    auto* text = dynamic_cast<UI::Text*>(FindChild("Text"));
    m_text = text && m_futureIcon && m_workingIcon && m_doneIcon ? text : nullptr;
}

// Forgets a child that is going away, so the setters and ShowStateIcon meet a null instead of a
// deleted window until OnLayoutLoaded looks the names up again.
void TaskListItem::OnChildRemoved(UI::Window* child)
{
    // Reloading the layout deletes the children first.
    for (UI::Window** held : {&m_doneIcon, &m_workingIcon, &m_futureIcon})
        if (*held == child)
            *held = nullptr;
    if (m_text == child)
        m_text = nullptr;
}

void TaskListItem::ShowStateIcon()
{
    const checked_value<unsigned> state = GetValue<unsigned>("State");
    // A state with no valid value shows as 0. A value above 2 matches none of the tests below and
    // hides all three icons.
    const unsigned value = state.valid ? state.value : 0u;
    auto show = [](UI::Window* icon, bool shown) {
        if (icon)
            icon->SetVisible(shown);
    };
    show(m_futureIcon, value == 0);
    show(m_workingIcon, value == 1);
    show(m_doneIcon, value == 2);
}

void TaskListItem::SetState(unsigned state)
{
    SetValue<unsigned>("State", state);
}

TaskItemState TaskListItem::GetState() const
{
    const checked_value<unsigned> state = GetValue<unsigned>("State");
    // Here a missing value is passed on as -1 rather than read as 0, unlike in ShowStateIcon.
    return XqCore::EnumFromIntegral<TaskItemState>(state.valid ? std::int64_t(state.value) : -1);
}

void TaskListItem::SetTextColor(std::uint32_t argb)
{
    if (m_text)
        m_text->SetColor(argb);
}

// Reads what the text window shows, not the "Text" property, which SetText does not update.
String TaskListItem::GetText() const
{
    return m_text ? m_text->GetText() : String();
}

void TaskListItem::SetText(const String& text)
{
    if (m_text)
        m_text->SetText(text);
}

namespace UI {

namespace {

const char* const kLayoutKey = "Task Item Layout Key";
const char* const kItemHeight = "Task Item Height";
const char* const kColorDone = "Color Text Done";
const char* const kColorFuture = "Color Text Future";
const char* const kColorWorking = "Color Text Working";

} // namespace

TaskListBox::TaskListBox(Frame* frame, Window* parent, String name) : Window(frame, parent, name)
{
    m_scrollView = new ScrollView(frame, this, String("%1 Scroll View").Arg(name), ScrollView::VerticalStack,
                                  ScrollView::AsNeeded);
    m_scrollView->SetDynamicLayout(4);
    m_scrollView->DisableSizeSaving();
    m_scrollView->DisablePositionSaving();

    const Trackable& self = *this;
    AddProperty(kLayoutKey, "String", String());
    AddProperty(kItemHeight, "UInt", 20u);
    AddProperty(kColorDone, "Color", 0xFFFFFFFFu);
    AddProperty(kColorFuture, "Color", 0xFFFFFFFFu);
    AddProperty(kColorWorking, "Color", 0xFFFFFFFFu);
    // All five share one handler, so changing just a colour also reloads the layout of every item.
    for (const char* property : {kLayoutKey, kItemHeight, kColorDone, kColorFuture, kColorWorking})
        GetPropertyChangedSignal(property).Connect(self, [this] { OnPropertyChanged(); });
}

TaskListBox::~TaskListBox()
{
    delete m_scrollView;
}

// The result is in stacking order. Its pointers last only until the next RebuildItems, which
// deletes the items.
std::vector<TaskListItem*> TaskListBox::GetItems() const
{
    std::vector<TaskListItem*> items;
    for (const ScrollView::Item& item : m_scrollView->GetItems())
        if (auto* task = dynamic_cast<TaskListItem*>(item.window))
            items.push_back(task);
    return items;
}

TaskListItem* TaskListBox::ItemAt(unsigned index) const
{
    const auto items = GetItems();
    // An index past the end gives null, which the setters taking an index treat as nothing to do.
    return index < items.size() ? items[index] : nullptr;
}

void TaskListBox::RebuildItems(const std::vector<String>& tasks)
{
    // Taken before the scroll view is emptied, since GetItems reads from it and would then find
    // nothing to delete.
    const std::vector<TaskListItem*> old = GetItems();
    m_scrollView->RemoveAllWindows();
    for (TaskListItem* item : old)
        delete item;
    const String key = GetValue<String>(kLayoutKey).value;
    const int height = static_cast<int>(GetValue<unsigned>(kItemHeight).value);
    for (const String& text : tasks) {
        auto* item = new TaskListItem(GetFrame(), m_scrollView, String("Task List Item %1").Arg(text), key, text);
        item->DisablePositionSaving();
        item->DisableSizeSaving();
        item->ClearSavedInLayout();
        item->SetDynamicLayout(4);
        // Only the height comes from the property; position and width stay as they are.
        item->SetGeometry(item->GetRect().left, item->GetRect().top, item->Width(), height);
        // Inserting at the current count appends, which keeps the order of the tasks: the third
        // goes in at index 2.
        m_scrollView->InsertStackedWindow(static_cast<int>(m_scrollView->GetItems().size()), item);
    }
}

void TaskListBox::SetTasks(const std::vector<String>& tasks, checked_value<unsigned> current)
{
    // The old index belongs to the old list. SetCurrentTask stores the new one once the items it
    // applies to exist.
    m_currentTask = {};
    RebuildItems(tasks);
    SetCurrentTask(current);
}

// States follow from position: with four tasks and index 2, items 0 and 1 are done, 2 is working
// and 3 is future. An index of 4 or more makes all four done, and an invalid one makes all future.
// States set one by one before this call are overwritten.
void TaskListBox::SetCurrentTask(checked_value<unsigned> index)
{
    const auto items = GetItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        TaskItemState state = TaskItemState::FUTURE;
        if (index.valid && i < index.value)
            state = TaskItemState::DONE;
        else if (index.valid && i == index.value)
            state = TaskItemState::WORKING;
        items[i]->SetState(static_cast<unsigned>(state));
    }
    m_currentTask = index;
    UpdateTextColors();
}

void TaskListBox::UpdateTextColors()
{
    const std::uint32_t done = GetValue<unsigned>(kColorDone).value;
    const std::uint32_t future = GetValue<unsigned>(kColorFuture).value;
    const std::uint32_t working = GetValue<unsigned>(kColorWorking).value;
    try {
        // Recolours the whole list, not just the changed item, so the setters that change a state
        // can simply call this afterwards.
        for (TaskListItem* item : GetItems()) {
            const TaskItemState state = item->GetState();
            item->SetTextColor(state == TaskItemState::DONE ? done
                                                            : state == TaskItemState::WORKING ? working : future);
        }
    } catch (const std::runtime_error&) {
        // An item holding no state stops the colouring here; the items after it keep theirs.
    }
}

void TaskListBox::SetTaskText(unsigned index, const String& text)
{
    if (TaskListItem* item = ItemAt(index))
        item->SetText(text);
}

void TaskListBox::SetTaskState(unsigned index, TaskItemState state)
{
    TaskListItem* item = ItemAt(index);
    if (!item)
        return;
    item->SetState(static_cast<unsigned>(state));
    UpdateTextColors();
}

void TaskListBox::SetTask(unsigned index, const Task& task)
{
    TaskListItem* item = ItemAt(index);
    if (!item)
        return;
    item->SetState(static_cast<unsigned>(task.state));
    item->SetText(task.text);
    UpdateTextColors();
}

void TaskListBox::SetAllTaskStates(TaskItemState state)
{
    for (TaskListItem* item : GetItems())
        item->SetState(static_cast<unsigned>(state));
    UpdateTextColors();
}

void TaskListBox::OnPropertyChanged()
{
    const String key = GetValue<String>(kLayoutKey).value;
    const int height = static_cast<int>(GetValue<unsigned>(kItemHeight).value);
    for (TaskListItem* item : GetItems()) {
        item->SetLayoutKey(key);
        // Read before the children are deleted, because the text lives in the text window that the
        // next steps remove and make again.
        const String text = item->GetText();
        const checked_value<unsigned> state = item->GetValue<unsigned>("State");
        item->DeleteLayoutCreatedDescendants();
        item->LoadOwnLayout();
        // Applied after the load, so the height property prevails over a height from the layout.
        item->SetGeometry(item->GetRect().left, item->GetRect().top, item->Width(), height);
        item->SetText(text);
        item->SetState(state.valid ? state.value : 0u);
    }
    SetCurrentTask(m_currentTask);
    UpdateTextColors();
}

void TaskListBox::OnResized()
{
    m_scrollView->SetGeometry(0, 0, Width(), Height());
}

// Ignores the current index, because here several tasks may be in progress at once. New items
// start with state 0 and keep their layout's text colours until a state setter runs
// UpdateTextColors.
void MultiTaskListBox::SetTasks(const std::vector<String>& tasks, checked_value<unsigned>)
{
    RebuildItems(tasks);
}

} // namespace UI
