#include "canvas/core/Cursor.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <map>
#include <mutex>

namespace UI {

namespace {

const char* const kShapeNames[Cursor::kShapeCount] = {
    "Arrow",
    "Hourglass",
    "Hand",
    "Arrow All",
    "Arrow NE-SW",
    "Arrow N-S",
    "Arrow NW-SE",
    "Arrow W-E",
    "Blank",
    "I-Beam",
    "H-Beam",
    "Cross",
    "Zoom In",
    "Zoom Out",
    "Custom I-Beam",
    "Custom H-Beam",
    "Custom Cross",
    "Hand Grab Open",
    "Hand Grab Closed",
    "Lasso",
    "Magic Wand",
    "Custom",
};

std::atomic<CursorServices*> g_services{nullptr};

using Resource = std::shared_ptr<const CustomCursorResource>;

void SetBit(std::vector<std::uint8_t>& plane, int width, int row, int column)
{
    const int index = row * width + column;
    plane[static_cast<std::size_t>(index / 8)] |= static_cast<std::uint8_t>(0x80u >> (index % 8));
}

// A resource from planes, with the mark's pixels set in both so that they invert the screen.
Resource FromPlanes(Size size, Point hotSpot, std::span<const std::uint8_t> andPlane,
                    std::span<const std::uint8_t> xorPlane, Cursor::MarkKind mark, Point at)
{
    auto resource = std::make_shared<CustomCursorResource>();
    const std::size_t bytes = size.width > 0 && size.height > 0 && size.width % 8 == 0
                                  ? static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) / 8
                                  : 0;
    // Planes that do not fit the size make no image: the resource holds the arrow.
    if (bytes == 0 || andPlane.size() < bytes || xorPlane.size() < bytes)
        return resource;
    resource->owned = true;
    resource->width = size.width;
    resource->height = size.height;
    resource->hotSpot = hotSpot;
    resource->andPlane.assign(andPlane.begin(), andPlane.begin() + static_cast<std::ptrdiff_t>(bytes));
    resource->xorPlane.assign(xorPlane.begin(), xorPlane.begin() + static_cast<std::ptrdiff_t>(bytes));
    const auto markPixel = [&](int row, int column) {
        if (row < 0 || column < 0 || row >= size.height || column >= size.width)
            return;
        SetBit(resource->andPlane, size.width, row, column);
        SetBit(resource->xorPlane, size.width, row, column);
    };
    if (mark == Cursor::PlusMark) {
        for (int i = at.y; i <= at.y + 4; ++i)
            for (int j = at.x; j <= at.x + 4; ++j)
                if (j == at.x + 2 || i == at.y + 2)
                    markPixel(i, j);
    } else if (mark == Cursor::MinusMark) {
        for (int j = at.x; j <= at.x + 4; ++j)
            markPixel(at.y + 2, j);
    }
    return resource;
}

// The built-in H-Beam: an inverting horizontal I-beam in the top-left corner of 32 x 32.
Resource MakeHBeam()
{
    std::vector<std::uint8_t> andPlane(128, 0xFF), xorPlane(128, 0x00);
    for (int row : {0, 1, 2, 4, 5, 6})
        for (int column : {0, 15})
            SetBit(xorPlane, 32, row, column);
    for (int column = 1; column <= 14; ++column)
        SetBit(xorPlane, 32, 3, column);
    return FromPlanes({32, 32}, {8, 3}, andPlane, xorPlane, Cursor::NoMark, {});
}

Resource MakeBlank()
{
    const std::vector<std::uint8_t> andPlane(128, 0xFF), xorPlane(128, 0x00);
    return FromPlanes({32, 32}, {0, 0}, andPlane, xorPlane, Cursor::NoMark, {});
}

// The program's own cursor images stand on the cursor theme's; a shape the theme has no image
// for holds the arrow.
Resource Themed(const char* name)
{
    auto resource = std::make_shared<CustomCursorResource>();
    if (name) {
        resource->owned = true;
        resource->themeName = name;
    }
    return resource;
}

struct SharedResources {
    std::mutex lock;
    std::map<int, Resource> byShape;
    std::map<std::string, Resource> byName;
};

SharedResources& Shared()
{
    static SharedResources resources;
    return resources;
}

Resource MakeShapeResource(Cursor::CursorShape shape)
{
    switch (shape) {
    case Cursor::Blank: return MakeBlank();
    case Cursor::HBeam: return MakeHBeam();
    case Cursor::ZoomIn: return Themed("zoom-in");
    case Cursor::ZoomOut: return Themed("zoom-out");
    case Cursor::CustomIBeam: return Themed("xterm");
    case Cursor::CustomHBeam: return Themed("vertical-text");
    case Cursor::CustomCross: return Themed("crosshair");
    case Cursor::HandGrabOpen: return Themed("openhand");
    case Cursor::Lasso:
    case Cursor::MagicWand: return Themed(nullptr);
    default: return nullptr;
    }
}

bool IsResourceShape(int shape)
{
    return shape == Cursor::Blank || shape == Cursor::HBeam || (shape >= Cursor::ZoomIn && shape <= Cursor::MagicWand);
}

bool IsSystemShape(int shape)
{
    return (shape >= Cursor::Arrow && shape <= Cursor::ArrowWE) || shape == Cursor::IBeam || shape == Cursor::Cross;
}

// A name that reads as a decimal integer (blanks around it, an optional sign) names a cursor
// resource of the program.
bool IsResourceNumber(const std::string& name)
{
    std::size_t begin = 0, end = name.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(name[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(name[end - 1])))
        --end;
    if (begin < end && (name[begin] == '+' || name[begin] == '-'))
        ++begin;
    long value = 0;
    const auto [ptr, error] = std::from_chars(name.data() + begin, name.data() + end, value);
    return begin < end && error == std::errc() && ptr == name.data() + end;
}

} // namespace

void SetCursorServices(CursorServices* services)
{
    g_services.store(services, std::memory_order_release);
}

CursorServices* GetCursorServices()
{
    return g_services.load(std::memory_order_acquire);
}

std::shared_ptr<const CustomCursorResource> Cursor::GetSharedResource(CursorShape shape)
{
    if (!IsResourceShape(shape))
        return nullptr;
    // The open and the closed hand are one image.
    const int key = shape == HandGrabClosed ? HandGrabOpen : shape;
    SharedResources& shared = Shared();
    std::lock_guard guard(shared.lock);
    Resource& resource = shared.byShape[key];
    if (!resource)
        resource = MakeShapeResource(static_cast<CursorShape>(key));
    return resource;
}

Cursor::Cursor(CursorShape shape)
{
    if (IsSystemShape(shape)) {
        m_shape = shape;
        return;
    }
    m_resource = GetSharedResource(shape);
    m_shape = m_resource ? shape : Arrow;
}

Cursor::Cursor(const XqCore::Private::String& name, Size size, Point hotSpot, std::span<const std::uint8_t> andPlane,
               std::span<const std::uint8_t> xorPlane, MarkKind mark, Point markPosition)
{
    {
        SharedResources& shared = Shared();
        std::lock_guard guard(shared.lock);
        Resource& resource = shared.byName[name.StdString()];
        if (!resource)
            resource = FromPlanes(size, hotSpot, andPlane, xorPlane, mark, markPosition);
        m_resource = resource;
    }
    if (!m_resource->owned) {
        m_resource.reset();
        return;
    }
    m_shape = Custom;
    m_name = name;
    m_mark = mark;
}

Cursor::Cursor(const XqCore::Private::String& name)
{
    SharedResources& shared = Shared();
    std::lock_guard guard(shared.lock);
    auto it = shared.byName.find(name.StdString());
    if (it == shared.byName.end()) {
        if (!IsResourceNumber(name.StdString()))
            return;
        // The program carries no numbered cursor resources: the entry holds the arrow.
        it = shared.byName.emplace(name.StdString(), std::make_shared<CustomCursorResource>()).first;
    }
    m_resource = it->second;
    m_shape = Custom;
    m_name = name;
}

bool Cursor::operator==(const Cursor& other) const
{
    return m_shape == other.m_shape && m_mark == other.m_mark && (m_shape != Custom || m_name == other.m_name);
}

void Cursor::Set() const
{
    if (CursorServices* services = GetCursorServices())
        services->Show(*this);
}

void Cursor::SetArrow()
{
    Cursor().Set();
}

Point Cursor::GetPosition()
{
    CursorServices* services = GetCursorServices();
    return services ? services->GetPosition().value_or(Point{}) : Point{};
}

void Cursor::SetPosition(Point screen)
{
    if (CursorServices* services = GetCursorServices())
        services->SetPosition(screen);
}

array_ref<const char*> Cursor::ShapeNames()
{
    return array_ref<const char*>(kShapeNames, kShapeCount);
}

ScopedCursor::ScopedCursor(const Cursor& show, const Cursor& restore) : m_active(true), m_restore(restore)
{
    show.Set();
}

ScopedCursor::~ScopedCursor()
{
    if (m_active)
        m_restore.Set();
}

} // namespace UI
