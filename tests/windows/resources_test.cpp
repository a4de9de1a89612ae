// The game's resources, read by the system as Explorer and the loader read
// them: the icon at every size Windows asks for, the version record of the
// project's version, and the manifest's settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::wstring Game()
{
    std::string path = QUB_GAME_EXE;
    return std::wstring(path.begin(), path.end());
}

std::wstring Widen(char const *text) { return std::wstring(text, text + strlen(text)); }

TEST(GameResourcesTest, TheVersionRecordIsTheProjectsVersion)
{
    std::wstring exe = Game();
    DWORD size = GetFileVersionInfoSizeW(exe.c_str(), nullptr);
    ASSERT_GT(size, 0u) << "no version record in " << QUB_GAME_EXE;
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", (void **)&fixed, &n));
    ASSERT_EQ(n, sizeof(VS_FIXEDFILEINFO));
    DWORD const ms = MAKELONG(QUB_VERSION_MINOR, QUB_VERSION_MAJOR), ls = MAKELONG(0, QUB_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, ls);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, ls);
    EXPECT_EQ(fixed->dwFileType, (DWORD)VFT_APP);

    struct Entry
    {
        wchar_t const *name;
        std::wstring want;
    };
    std::vector<Entry> const entries = {
        {L"ProductName", L"Brevandor"},
        {L"FileDescription", L"Brevandor, a one-screen arcade shooter"},
        {L"CompanyName", L"Tembrowicks"},
        {L"LegalCopyright", L"Copyright (C) Tembrowicks"},
        {L"FileVersion", Widen(QUB_VERSION)},
        {L"ProductVersion", Widen(QUB_VERSION)},
        {L"OriginalFilename", L"brevandor.exe"},
    };
    for (Entry const &e : entries)
    {
        std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + e.name;
        wchar_t *value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), key.c_str(), (void **)&value, &length)) << (char)e.name[0];
        EXPECT_TRUE(std::wstring(value) == e.want) << std::string(e.name, e.name + wcslen(e.name));
    }
}

// Every size a Windows asks for, from the 16 pixels of the title bar to the
// 256 of Explorer's large views: each decodes, with the ship opaque in its
// middle and the corners transparent.
TEST(GameResourcesTest, TheIconHasEverySizeAndShowsTheShip)
{
    HMODULE game = LoadLibraryExW(Game().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(game, nullptr) << QUB_GAME_EXE;
    HRSRC group = FindResourceW(game, MAKEINTRESOURCEW(1), (LPCWSTR)RT_GROUP_ICON);
    ASSERT_NE(group, nullptr) << "no icon group 1";
    BYTE *dir = (BYTE *)LockResource(LoadResource(game, group));
    ASSERT_NE(dir, nullptr);
    // The group's entries: 6-byte header, then 14 bytes each, width first.
    WORD count = *(WORD *)(dir + 4);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i)
        sizes.push_back(dir[6 + 14 * i] ? dir[6 + 14 * i] : 256);
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 256}));

    for (int n : sizes)
    {
        SCOPED_TRACE(n);
        int id = LookupIconIdFromDirectoryEx(dir, TRUE, n, n, LR_DEFAULTCOLOR);
        HRSRC one = FindResourceW(game, MAKEINTRESOURCEW(id), (LPCWSTR)RT_ICON);
        ASSERT_NE(one, nullptr);
        HICON icon = CreateIconFromResourceEx((BYTE *)LockResource(LoadResource(game, one)),
                                              SizeofResource(game, one), TRUE, 0x00030000, n, n, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        // Drawn onto a black and onto a white square: the ship's pixels are
        // the same on both, the transparent ones take the background.
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = n;
        bi.bmiHeader.biHeight = -n;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void *bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bitmap, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        std::vector<uint32_t> on[2];
        for (int background = 0; background < 2; ++background)
        {
            memset(bits, background ? 0xff : 0x00, (size_t)n * n * 4);
            ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, n, n, 0, nullptr, DI_NORMAL));
            GdiFlush();
            on[background].assign((uint32_t *)bits, (uint32_t *)bits + n * n);
        }
        auto at = [n](int x, int y) { return (size_t)y * n + x; };
        EXPECT_EQ(on[0][at(0, 0)] & 0xffffff, 0u) << "a corner is transparent";
        EXPECT_EQ(on[1][at(0, 0)] & 0xffffff, 0xffffffu) << "a corner is transparent";
        // The ship's body, just below the middle.
        size_t body = at(n / 2, n / 2 + n / 8);
        EXPECT_EQ(on[0][body] & 0xffffff, on[1][body] & 0xffffff) << "the ship is opaque";
        EXPECT_NE(on[0][body] & 0xffffff, 0u);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        DestroyIcon(icon);
    }
    FreeLibrary(game);
}

// The manifest as the system reads it into the program's activation
// context: UTF-8 as the ANSI code page, DPI unaware (Windows scales the
// window), and made for Windows 7, 8, 8.1 and 10/11.
TEST(GameResourcesTest, TheManifestSettingsAreTheSystems)
{
    std::wstring exe = Game();
    ACTCTXW actctx = {};
    actctx.cbSize = sizeof(actctx);
    actctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    actctx.lpSource = exe.c_str();
    actctx.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE context = CreateActCtxW(&actctx);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "no manifest the system can read, error " << GetLastError();

    struct Setting
    {
        wchar_t const *space;
        wchar_t const *name;
        wchar_t const *want;
    };
    Setting const settings[] = {
        {L"http://schemas.microsoft.com/SMI/2019/WindowsSettings", L"activeCodePage", L"UTF-8"},
        {L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"false"},
    };
    for (Setting const &s : settings)
    {
        wchar_t value[64] = {};
        SIZE_T written = 0;
        EXPECT_TRUE(QueryActCtxSettingsW(0, context, s.space, s.name, value, 64, &written))
            << (char)s.name[0] << " error " << GetLastError();
        EXPECT_TRUE(std::wstring(value) == s.want) << (char)s.name[0];
    }

    std::vector<char> info(4096);
    SIZE_T got = 0;
    ASSERT_TRUE(QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, info.data(),
                             info.size(), &got));
    GUID const oses[] = {
        {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}, // 7
        {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}, // 8
        {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}, // 8.1
        {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}, // 10 and 11
    };
    EXPECT_EQ(*(DWORD *)(void *)info.data(), 4u) << "supported systems";
    // The element's layout grew over the SDKs: look for the ids as bytes.
    std::string all(info.data(), got);
    for (GUID const &os : oses)
        EXPECT_NE(all.find(std::string((char const *)&os, sizeof(os))), std::string::npos) << std::hex << os.Data1;
    ReleaseActCtx(context);
}

} // namespace
