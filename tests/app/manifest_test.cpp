// The manifest built into Morvale.exe, read from its RT_MANIFEST resource as Windows reads it at
// start: the program runs as the user who starts it, draws with the common controls 6.0, and is
// DPI-aware for the whole system, so on a display scaled above 100 % every size, position and grab
// is in the screen's real pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/host.h"
#include "tests/support/morvale_process.h"

namespace {

// One element of an XML document: its namespace, local name, attributes and text, and the local
// names of the elements around it, outermost first.
struct XmlElement {
    std::string ns, name, text;
    std::map<std::string, std::string> attributes; // by name; namespace declarations left out
    std::vector<std::string> path;
};

std::string Trimmed(const std::string& s)
{
    const char* blanks = " \t\r\n";
    size_t first = s.find_first_not_of(blanks);
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The elements of a small XML document in document order, with their namespaces resolved from the
// xmlns declarations in scope. Enough for a manifest: declarations, comments, elements, attributes
// and text. Clears *wellFormed when the tags do not nest.
class XmlReader {
public:
    std::vector<XmlElement> Read(const std::string& xml, bool* wellFormed)
    {
        *wellFormed = true;
        size_t at = 0;
        while ((at = xml.find('<', at)) != std::string::npos) {
            size_t end;
            if (xml.compare(at, 4, "<!--") == 0) {
                end = xml.find("-->", at);
                at = end == std::string::npos ? xml.size() : end + 3;
                continue;
            }
            end = xml.find('>', at);
            if (end == std::string::npos) {
                *wellFormed = false;
                break;
            }
            const std::string tag = xml.substr(at + 1, end - at - 1);
            at = end + 1;
            if (tag.empty() || tag[0] == '?' || tag[0] == '!')
                continue;
            if (tag[0] == '/') {
                if (open.empty() || elements[open.back()].name != LocalName(Trimmed(tag.substr(1))))
                    *wellFormed = false;
                else
                    Close();
                continue;
            }
            Start(tag);
            if (tag.back() == '/')
                Close();
            else
                AddText(xml.substr(at, xml.find('<', at) - at));
        }
        if (!open.empty())
            *wellFormed = false;
        return elements;
    }

private:
    static std::string Prefix(const std::string& qualified)
    {
        size_t colon = qualified.find(':');
        return colon == std::string::npos ? "" : qualified.substr(0, colon);
    }
    static std::string LocalName(const std::string& qualified)
    {
        size_t colon = qualified.find(':');
        return colon == std::string::npos ? qualified : qualified.substr(colon + 1);
    }

    void Start(const std::string& tag)
    {
        XmlElement e;
        size_t at = tag.find_first_of(" \t\r\n/");
        const std::string qualified = tag.substr(0, at);
        std::map<std::string, std::string> scope = scopes.empty() ? std::map<std::string, std::string>() : scopes.back();
        while (at != std::string::npos && (at = tag.find_first_not_of(" \t\r\n/", at)) != std::string::npos) {
            size_t equals = tag.find('=', at);
            if (equals == std::string::npos)
                break;
            const std::string name = Trimmed(tag.substr(at, equals - at));
            size_t quote = tag.find_first_of("\"'", equals);
            size_t close = quote == std::string::npos ? quote : tag.find(tag[quote], quote + 1);
            if (close == std::string::npos)
                break;
            const std::string value = tag.substr(quote + 1, close - quote - 1);
            if (name == "xmlns")
                scope[""] = value;
            else if (Prefix(name) == "xmlns")
                scope[LocalName(name)] = value;
            else
                e.attributes[name] = value;
            at = close + 1;
        }
        e.name = LocalName(qualified);
        e.ns = scope[Prefix(qualified)];
        for (size_t i : open)
            e.path.push_back(elements[i].name);
        scopes.push_back(scope);
        open.push_back(elements.size());
        elements.push_back(e);
    }
    void Close()
    {
        scopes.pop_back();
        open.pop_back();
    }
    void AddText(const std::string& text) { elements[open.back()].text += Trimmed(text); }

    std::vector<XmlElement> elements;
    std::vector<size_t> open;                                // indexes of the open elements
    std::vector<std::map<std::string, std::string>> scopes; // prefix -> namespace, per open element
};

// The manifest resource of the built program, read with the resource calls Windows uses.
std::string BuiltManifest()
{
    const std::wstring exe = WindowsPathW(MorvaleProcess::BuiltExe());
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return "";
    std::string text;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (bytes)
        text.assign(bytes, SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

// The value Windows' own reader of activation contexts finds for a setting of the program's
// manifest; "" when it finds none.
std::wstring SettingOfTheProgram(const wchar_t* ns, const wchar_t* name)
{
    const std::wstring exe = WindowsPathW(MorvaleProcess::BuiltExe());
    ACTCTXW context = {};
    context.cbSize = sizeof context;
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = exe.c_str();
    context.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE handle = CreateActCtxW(&context);
    if (handle == INVALID_HANDLE_VALUE)
        return L"";
    wchar_t value[64] = L"";
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, handle, ns, name, value, 64, &written))
        value[0] = 0;
    ReleaseActCtx(handle);
    return value;
}

const char kAsmV1[] = "urn:schemas-microsoft-com:asm.v1";
const char kAsmV3[] = "urn:schemas-microsoft-com:asm.v3";
const char kWindowsSettings2005[] = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";

class Manifest : public ::testing::Test {
protected:
    void SetUp() override
    {
        text = BuiltManifest();
        ASSERT_FALSE(text.empty()) << "Morvale.exe has no manifest resource 1";
        bool wellFormed = false;
        elements = XmlReader().Read(text, &wellFormed);
        ASSERT_TRUE(wellFormed) << text;
        ASSERT_FALSE(elements.empty());
    }
    // The elements of that name in that namespace, and below those outer elements.
    std::vector<XmlElement> Find(const std::string& ns, const std::string& name,
                                 const std::vector<std::string>& path) const
    {
        std::vector<XmlElement> found;
        for (const XmlElement& e : elements)
            if (e.ns == ns && e.name == name && e.path == path)
                found.push_back(e);
        return found;
    }
    std::string text;
    std::vector<XmlElement> elements;
};

} // namespace

TEST_F(Manifest, IsAnAssemblyManifest)
{
    EXPECT_EQ(elements[0].name, "assembly");
    EXPECT_EQ(elements[0].ns, kAsmV1);
    EXPECT_EQ(elements[0].attributes["manifestVersion"], "1.0");
}

TEST_F(Manifest, RunsAsTheUserWithoutElevation)
{
    std::vector<XmlElement> level = Find(kAsmV3, "requestedExecutionLevel",
                                         {"assembly", "trustInfo", "security", "requestedPrivileges"});
    ASSERT_EQ(level.size(), 1u) << text;
    EXPECT_EQ(level[0].attributes["level"], "asInvoker");
    EXPECT_EQ(level[0].attributes["uiAccess"], "false");
}

TEST_F(Manifest, DrawsWithTheCommonControlsSix)
{
    std::vector<XmlElement> identity = Find(kAsmV1, "assemblyIdentity", {"assembly", "dependency", "dependentAssembly"});
    ASSERT_EQ(identity.size(), 1u) << text;
    EXPECT_EQ(identity[0].attributes["type"], "win32");
    EXPECT_EQ(identity[0].attributes["name"], "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(identity[0].attributes["version"], "6.0.0.0");
    EXPECT_EQ(identity[0].attributes["processorArchitecture"], "amd64");
    EXPECT_EQ(identity[0].attributes["publicKeyToken"], "6595b64144ccf1df");
}

// System-aware, the form every Windows since Vista reads; no per-monitor awareness, which would
// ask the program to handle DPI changes itself.
TEST_F(Manifest, IsDpiAwareForTheWholeSystem)
{
    std::vector<XmlElement> aware = Find(kWindowsSettings2005, "dpiAware", {"assembly", "application", "windowsSettings"});
    ASSERT_EQ(aware.size(), 1u) << text;
    EXPECT_EQ(aware[0].text, "true");
    std::vector<XmlElement> settings = Find(kAsmV3, "windowsSettings", {"assembly", "application"});
    EXPECT_EQ(settings.size(), 1u) << "the settings are not in the application element of asm.v3";
    for (const XmlElement& e : elements)
        EXPECT_NE(e.name, "dpiAwareness") << "per-monitor awareness is declared";
    // What the system's own reader makes of it, as it does when the program starts.
    EXPECT_EQ(SettingOfTheProgram(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true");
}
