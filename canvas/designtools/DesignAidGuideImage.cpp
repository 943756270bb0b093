#include "XqBase/Util/File.h"
#include "XqBase/Util/FilePath.h"
#include "canvas/design/Design.h"
#include "canvas/designtools/DesignAid.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/draw/PNGDecoder.h"
#include "canvas/native/FileDialogs.h"
#include "canvas/native/MessageBox.h"
#include "canvas/widgets/SimpleEdit.h"
#include "controller/ParamConfigFile.h"

#include <cmath>
#include <cstring>

namespace UI {

namespace {

using String = XqCore::Private::String;

// Width and height from a PNG header (signature, then IHDR first); none when the bytes are no PNG.
std::optional<std::pair<std::uint32_t, std::uint32_t>> PngDimensions(const std::vector<std::uint8_t>& bytes)
{
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const auto big = [&bytes](std::size_t at) {
        return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
               (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
    };
    return std::pair{big(16), big(20)};
}

} // namespace

void DesignAid::ShowLoadFailure(const String& title, const String& text)
{
    Native::ShowMessageBox(GetAidNativeWindow(), title, text, Native::ApplicationModal, Native::NoIcon);
}

void DesignAid::RemoveGuideImage()
{
    if (Design* design = GetLiveDesign())
        design->SetGuideImage(nullptr);
}

void DesignAid::LoadGuideImage(const String& text)
{
    Design* design = GetLiveDesign();
    if (!design)
        return;
    const FilePath path(text);
    if (path.IsEmpty()) {
        design->SetGuideImage(nullptr);
        return;
    }
    const String shown = path.ToNativeString();
    if (!Util::File::Exists(path)) {
        design->SetGuideImage(nullptr);
        ShowLoadFailure(String("File Not Found"), String("The image %1 does not exist.").Arg(shown));
        return;
    }
    const auto fail = [&](const String& reason) {
        RemoveGuideImage();
        ShowLoadFailure(String("Image Load Failed"), String("The image %1 failed to load. (%2)").Arg(shown).Arg(reason));
    };
    // A picture from the user is capped before it is read into memory and before it is decoded:
    // the decoder alone would accept 256 MB of pixels.
    Util::File file(path);
    if (auto opened = file.Open(Util::File::OpenMode::Read); !opened)
        return fail(opened.error().GetFormattedMessage());
    const std::optional<std::uint64_t> size = file.GetSize();
    if (size && *size > kMaxGuideImageBytes)
        return fail(String("The file is larger than %1 MB.").Arg(static_cast<unsigned>(kMaxGuideImageBytes >> 20)));
    auto read = size ? file.ReadBytes(*size) : file.ReadRemaining();
    if (!read)
        return fail(read.error().GetFormattedMessage());
    const std::vector<std::uint8_t>& bytes = read.value();
    if (bytes.size() > kMaxGuideImageBytes)
        return fail(String("The file is larger than %1 MB.").Arg(static_cast<unsigned>(kMaxGuideImageBytes >> 20)));
    if (const auto dimensions = PngDimensions(bytes)) {
        const auto [width, height] = *dimensions;
        if (width > kMaxGuideImageSide || height > kMaxGuideImageSide ||
            std::uint64_t(width) * height > kMaxGuideImagePixels)
            return fail(String("The picture is %1 x %2 pixels; at most %3 x %3 and %4 million pixels are allowed.")
                            .Arg(width)
                            .Arg(height)
                            .Arg(kMaxGuideImageSide)
                            .Arg(kMaxGuideImageSide)
                            .Arg(static_cast<unsigned>(kMaxGuideImagePixels / 1000000u)));
    }
    std::shared_ptr<DIBits> bitmap = DecodePNG(static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0.0f);
    design->SetGuideImage(bitmap ? std::make_shared<Image>(std::move(bitmap)) : nullptr);
    ApplyGuideImageOpacity();
}

void DesignAid::BrowseGuideImage()
{
    SimpleEdit* edit = m_pathRows[2].edit;
    const String title("Select Guide Image");
    String startFolder, fileName;
    if (!edit->GetText().IsEmpty()) {
        const FilePath current(edit->GetText());
        startFolder = current.GetFolder().GetString();
        fileName = current.GetFileName();
    }
    String chosen;
    if (const FileChooser& chooser = GetFileChooser())
        chosen = chooser(title, startFolder, fileName);
    else
        chosen = Native::ShowOpenFileDialog(FolderPath(startFolder), fileName, String("PNG Images"), String("*.png"),
                                            nullptr, std::nullopt, std::nullopt, String("png"), title,
                                            GetAidNativeWindow())
                     .GetString();
    if (chosen.IsEmpty())
        return;
    // Setting the text loads the picture.
    edit->SetText(FilePath(chosen).ToNativeString());
}

void DesignAid::ApplyGuideImageOpacity()
{
    Design* design = GetLiveDesign();
    if (!design || !m_guideOpacity)
        return;
    design->SetGuideImageAlpha(Design::GuideImageAlphaForOpacity(m_guideOpacity->GetValue()));
}

} // namespace UI
