/*
 * Drives a file-backed registry through its Win32-style calls, and then through the wrapper class
 * built over them. The fixture gives each test its own temporary configuration folder.
 * RegistryReload makes the store drop its tree and read the text file again, which is how tests
 * prove that data reached the disk or feed in files they wrote themselves. The store tests cover
 * keys, values, enumeration, deletion and damaged files; the wrapper tests cover defaults,
 * enumeration, copies and recursive deletion.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "foundation/CVORegistry.h"
#include "platform/registry/Registry.h"

namespace {

// Points the registry at a fresh folder for each test.
class RegistryFixture : public ::testing::Test {
 protected:
  // The variable must be set before the reload, or the store would not read from the new folder.
  // mkdtemp writes the generated name into its argument, so the template has to be a writable
  // array and not a pointer to a literal.
  void SetUp() override {
    char tmpl[] = "/tmp/vorla_reg_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    RegistryReload();
  }
  void TearDown() override {
    RegistryReload();
    std::string cmd = "rm -rf '" + folder_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string ReadStoreFile() {
    std::ifstream f(RegistryFilePath(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // SetUp makes only the outer folder, so the subfolder must exist before the stream can open a
  // file in it. A std::string and binary mode let NUL bytes and CR LF line ends through unchanged.
  // Tests call RegistryReload afterwards to make the store read the text.
  void WriteStoreFile(const std::string& text) {
    std::string cmd = "mkdir -p '" + folder_ + "/vorla3d'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::ofstream f(RegistryFilePath(), std::ios::binary);
    f << text;
  }
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // The caller owns the returned handle and has to close it.
  HKEY Create(HKEY root, const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  std::string folder_;
};

using RegistryStore = RegistryFixture;
using RegistryWrapper = RegistryFixture;

TEST_F(RegistryStore, FileLivesUnderXdgConfigHome) {
  EXPECT_EQ(RegistryFilePath().rfind(folder_ + "/vorla3d/", 0), 0u);
}

TEST_F(RegistryStore, CreateReportsDispositionAndOpenFindsKey) {
  HKEY key = nullptr;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Tallow Mire\\Vorla 3D", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, (DWORD)REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\TALLOW MIRE\\vorla 3d", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, (DWORD)REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
  // This parent was never asked for by itself; creating the longer path had to create it on the
  // way.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tallow Mire", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // The roots are separate trees.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// A null data pointer asks for the size alone, a short buffer fails with ERROR_MORE_DATA but still
// reports the size needed, and a large enough one receives the bytes. Sizes include the
// terminator: 22 characters and a NUL make 23. A null name and an empty one both address the
// default value.
TEST_F(RegistryStore, QueryFollowsTheDocumentedSizeProtocol) {
  HKEY key = Create(HKEY_CLASSES_ROOT, ".vrl");
  const char text[] = "Quorvane.Vorla.3DModel";
  ASSERT_EQ(RegSetValueEx(key, "", 0, REG_SZ, (const BYTE*)text, sizeof(text)), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_EQ(size, sizeof(text));

  char small[4];
  size = sizeof(small);
  EXPECT_EQ(RegQueryValueEx(key, "", nullptr, &type, (BYTE*)small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof(text));

  char big[64] = {};
  // size is both input and output, and the failed call left 23 in it, so the capacity has to be
  // set again before the next read.
  size = sizeof(big);
  EXPECT_EQ(RegQueryValueEx(key, "", nullptr, &type, (BYTE*)big, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof(text));
  EXPECT_STREQ(big, text);

  EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryStore, AccessRightsOfTheHandleAreHonoured) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\A"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD v = 5;
  EXPECT_EQ(RegSetValueEx(key, "x", 0, REG_DWORD, (const BYTE*)&v, 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(RegistryStore, SubkeysEnumerateInCaseBlindOrderValuesInCreationOrder) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Enum");
  for (const char* n : {"beta", "Alpha", "gamma"}) RegCloseKey(Create(key, n));
  for (const char* n : {"z", "a", "m"}) {
    DWORD v = 1;
    RegSetValueEx(key, n, 0, REG_DWORD, (const BYTE*)&v, 4);
  }
  std::vector<std::string> keys, values;
  char name[261];
  for (DWORD i = 0;; ++i) {
    // cch carries the buffer size in and the name length without terminator out. Left at 4 after
    // "beta", it would be too small for "gamma", so it is reset each round.
    DWORD cch = sizeof(name);
    LONG rc = RegEnumKeyEx(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(cch, strlen(name));
    keys.push_back(name);
  }
  for (DWORD i = 0;; ++i) {
    DWORD cch = sizeof(name), type = 0, v = 0, cb = 4;
    LONG rc = RegEnumValue(key, i, name, &cch, nullptr, &type, (BYTE*)&v, &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(v, 1u);
    values.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "m"}));

  DWORD cch = 3;  // "Alpha" and its terminator need 6
  EXPECT_EQ(RegEnumKeyEx(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  RegCloseKey(key);
}

// Subkeys have to go first: C is refused while G exists and accepted once G is gone. The open
// handle to C outlives its key, so writing through it reports ERROR_KEY_DELETED while closing it
// still succeeds. After that the handle itself is invalid, both for a second close and for a
// write.
TEST_F(RegistryStore, DeleteKeyRefusesAKeyWithSubkeysAndInvalidatesHandles) {
  HKEY parent = Create(HKEY_CURRENT_USER, "Software\\P");
  HKEY child = Create(parent, "C");
  RegCloseKey(Create(child, "G"));
  EXPECT_EQ(RegDeleteKey(parent, "C"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(child, "G"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(parent, "C"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(parent, "C"), ERROR_FILE_NOT_FOUND);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueEx(child, "x", 0, REG_DWORD, (const BYTE*)&v, 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegSetValueEx(child, "x", 0, REG_DWORD, (const BYTE*)&v, 4), ERROR_INVALID_HANDLE);
  RegCloseKey(parent);
}

TEST_F(RegistryStore, ValuesSurviveAReloadByteForByte) {
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  };
  // Lengths are spelled out where the bytes hold a NUL, since a string built from a plain literal
  // would stop there. The cases cover characters that also appear in the file's syntax, such as
  // quotes, percent signs, brackets and line ends, strings with a missing or extra terminator, an
  // empty value and an unusual type number.
  const std::vector<Case> cases = {
      {"", REG_SZ, std::string("C:\\Program Files\\Vorla\0", 23)},
      {"Quote\"%[]\\", REG_SZ, std::string("a\"b%c\nd\r\x01\xff]", 11) + std::string(1, '\0')},
      {"NoTerminator", REG_SZ, "abc"},
      {"Embedded", REG_SZ, std::string("a\0b\0", 4)},
      {"Dword", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
      {"Binary", REG_BINARY, std::string("\x00\x01\xfe\xff\x00", 5)},
      {"Empty", REG_BINARY, ""},
      {"Odd type", 0x12345678, "xyz"},
  };
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Tallow Mire\\Vorla 3D");
  for (const auto& c : cases)
    ASSERT_EQ(RegSetValueEx(key, c.name, 0, c.type, (const BYTE*)c.bytes.data(), (DWORD)c.bytes.size()),
              ERROR_SUCCESS);
  RegCloseKey(key);
  // A key without values has no value line to imply it, so it must be saved in its own right.
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Empty\\Key"));

  RegistryReload();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Tallow Mire\\Vorla 3D", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BYTE buf[64];
    DWORD type = 0, size = sizeof(buf);
    ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::string((const char*)buf, size), c.bytes);
  }
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Empty\\Key", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Five changes must leave a single visible file that holds the last value, 4. The file is read
// without any reload or flush, so the data has to be on disk once the calls have returned.
TEST_F(RegistryStore, ChangesReplaceTheFileWithoutLeavingTemporaries) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\T");
  for (DWORD i = 0; i < 5; ++i) RegSetValueEx(key, "n", 0, REG_DWORD, (const BYTE*)&i, 4);
  RegCloseKey(key);
  DIR* d = opendir((folder_ + "/vorla3d").c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  EXPECT_EQ(names, (std::vector<std::string>{"registry.txt"}));
  EXPECT_NE(ReadStoreFile().find("\"n\"=dword:00000004"), std::string::npos);
}

// A name holding a NUL, escaped or raw, could never be opened by name.
TEST_F(RegistryStore, NamesHoldingNulAreRefused) {
  static const char kFile[] =
      "[HKEY_CURRENT_USER\\Software\\A%00B]\n\"in escaped\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Software\\Raw\0Nul]\n\"in raw\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Software\\Good]\n\"x%00y\"=dword:00000001\n"
      "\"raw\0name\"=dword:00000001\n\"kept\"=dword:00000002\n";
  // The array's size is used because the text holds raw NULs, which would end a plain C string;
  // the 1 taken off is the literal's own terminator.
  WriteStoreFile(std::string(kFile, sizeof kFile - 1));
  RegistryReload();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_SUCCESS);
  char name[64];
  DWORD cch = sizeof(name);
  // Index 0 must already be Good: both bad keys are dropped whole, not cut short at the NUL to A
  // or Raw.
  ASSERT_EQ(RegEnumKeyEx(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Good");
  cch = sizeof(name);
  EXPECT_EQ(RegEnumKeyEx(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Good", 0, KEY_READ, &key), ERROR_SUCCESS);
  cch = sizeof(name);
  ASSERT_EQ(RegEnumValue(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "kept");
  cch = sizeof(name);
  EXPECT_EQ(RegEnumValue(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryStore, DamagedFileIsReadAsFarAsItIsSound) {
  // Sound entries stand among lines broken in different ways: a value before any key, a dword with
  // 2 digits instead of 8, a non-hex digit, a cut escape, a missing quote, an unknown root and an
  // unclosed bracket at the end. Reading goes on after a bad line, but a refused key line also
  // loses the values under it.
  WriteStoreFile(
      "\"orphan\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Software\\Good]\n"
      "\"a\"=dword:0000002a\n"
      "\"bad dword\"=dword:12\n"
      "\"bad hex\"=hex(3):0g,11\n"
      "\"bad escape\"=sz:\"%4\"\n"
      "\"unterminated\"=sz:\"abc\n"
      "garbage line\n"
      "[HKEY_NOWHERE\\X]\n"
      "\"lost\"=dword:00000001\n"
      "[HKEY_CURRENT_USER\\Software\\Good\\\\Empty component]\n"
      "[HKEY_CURRENT_USER\\Software\\Good\\Sub]\r\n"
      "\"b\"=sz:\"x%25y\"\r\n"
      "[HKEY_CURRENT_USER\\Software\\Trunc");
  RegistryReload();
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Good", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD v = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueEx(key, "a", nullptr, &type, (BYTE*)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 42u);
  for (const char* bad : {"bad dword", "bad hex", "bad escape", "unterminated", "orphan", "lost"})
    EXPECT_EQ(RegQueryValueEx(key, bad, nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND) << bad;
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Good\\Sub", 0, KEY_READ, &key), ERROR_SUCCESS);
  char text[16] = {};
  size = sizeof(text);
  EXPECT_EQ(RegQueryValueEx(key, "b", nullptr, &type, (BYTE*)text, &size), ERROR_SUCCESS);
  // The escape %25 stands for the percent sign itself, and the CR before the line feed is not
  // taken as part of the value.
  EXPECT_STREQ(text, "x%y");
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Trunc", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryStore, RandomGarbageNeverCrashesTheReader) {
  // The fixed seed and plain remainders, instead of library distributions, give the same edits on
  // every run, so a failing round can be repeated.
  std::mt19937 rng(7);
  const std::string seed =
      "[HKEY_CURRENT_USER\\Software\\S]\n\"v\"=sz:\"t%41\"\n\"d\"=dword:00000001\n\"h\"=hex(3):00,01\n";
  for (int round = 0; round < 200; ++round) {
    std::string text = seed;
    int edits = 1 + rng() % 8;
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length: an insertion then appends, while erasing and
      // overwriting have no byte there and are skipped.
      size_t at = rng() % (text.size() + 1);
      switch (rng() % 3) {
        case 0: text.insert(at, 1, (char)(rng() % 256)); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = (char)(rng() % 256); break;
      }
    }
    WriteStoreFile(text);
    RegistryReload();
    HKEY key = nullptr;
    // The edits may have damaged the key line, so a missing key is as acceptable as a present one.
    // What counts is that loading and enumeration finish.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\S", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      char name[261];
      BYTE data[64];
      for (DWORD i = 0;; ++i) {
        DWORD cch = sizeof(name), cb = sizeof(data), type;
        LONG rc = RegEnumValue(key, i, name, &cch, nullptr, &type, data, &cb);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA);
      }
      RegCloseKey(key);
    }
  }
}

TEST_F(RegistryStore, KeyLinesNestedBeyondTheRegistryDepthAreRefused) {
  // A damaged file must not build a tree so deep that saving, deleting or
  // dropping it runs out of stack.
  std::string deep = "[HKEY_CURRENT_USER\\Deep";
  // Beneath the root this makes 100001 levels, which must be refused, while the other path makes
  // 511, which must still load.
  for (int i = 0; i < 100000; ++i) deep += "\\a";
  std::string fine = "[HKEY_CURRENT_USER\\Fine";
  for (int i = 0; i < 510; ++i) fine += "\\a";
  WriteStoreFile(deep + "]\n\"v\"=dword:00000001\n" + fine + "]\n\"w\"=dword:00000002\n");
  RegistryReload();
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Deep\\a", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  std::string finePath = "Fine";
  for (int i = 0; i < 510; ++i) finePath += "\\a";
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, finePath.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD v = 0, size = 4, type = 0;
  EXPECT_EQ(RegQueryValueEx(key, "w", nullptr, &type, (BYTE*)&v, &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 2u);
  RegCloseKey(key);
  // A change rewrites the whole tree; the next load drops it all.
  HKEY other = Create(HKEY_CURRENT_USER, "Software\\Other");
  RegCloseKey(other);
  // This load reads the file written by the save, so the 511 levels must survive writing as well
  // as reading.
  RegistryReload();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, finePath.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// The wrapper.

TEST_F(RegistryWrapper, ReadStringWithDefaultStoresTheDefault) {
  // The last argument says whether a missing key is created. A read with a default stores that
  // default, so the next read finds it even with a null one; a null default gives an empty string
  // and stores nothing.
  CVORegistry reg(HKEY_CLASSES_ROOT, "Quorvane.Vorla.3DModel", true);
  ASSERT_NE(reg.GetKey(), nullptr);
  EXPECT_EQ(reg.ReadString("BasePath", "/opt/vorla"), "/opt/vorla");
  EXPECT_EQ(reg.ReadString("BasePath", nullptr), "/opt/vorla");
  EXPECT_EQ(reg.ReadString("Other", nullptr), "");
  EXPECT_FALSE(reg.ValueExists("Other"));
  EXPECT_EQ(reg.ReadString(nullptr, "x"), "");
  // The empty name is the key's default value.
  EXPECT_TRUE(reg.WriteString("", "Vorla 3D Model"));
  EXPECT_EQ(reg.ReadString("", ""), "Vorla 3D Model");
  EXPECT_FALSE(reg.WriteString(nullptr, "x"));
  EXPECT_FALSE(reg.WriteString("n", nullptr));
}

TEST_F(RegistryWrapper, ReadDwordStoresTheDefaultUnlessItIsTheNoStoreMarker) {
  CVORegistry reg(HKEY_CURRENT_USER, "Software\\Tallow Mire", true);
  // 0xDEF0 as the default is returned but not stored, so a caller can look without creating the
  // value. The default 640 is written, and the later read with the marker returns it.
  EXPECT_EQ(reg.ReadDword("Marker", 0xDEF0), 0xDEF0u);
  EXPECT_FALSE(reg.ValueExists("Marker"));
  EXPECT_EQ(reg.ReadDword("Width", 640), 640u);
  EXPECT_TRUE(reg.ValueExists("Width"));
  EXPECT_EQ(reg.ReadDword("Width", 0xDEF0), 640u);
  EXPECT_TRUE(reg.WriteDword("Width", 1024));
  EXPECT_EQ(reg.ReadDword("Width", 7), 1024u);
}

TEST_F(RegistryWrapper, BinaryValuesRoundTripAndReportTheirSize) {
  CVORegistry reg(HKEY_CURRENT_USER, "Software\\B", true);
  const BYTE data[6] = {0, 1, 2, 0, 254, 255};
  EXPECT_TRUE(reg.WriteBinary("Blob", data, sizeof(data)));
  BYTE out[16] = {};
  DWORD size = sizeof(out);
  EXPECT_TRUE(reg.ReadBinary("Blob", out, &size));
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(memcmp(out, data, 6), 0);
  size = 2;
  EXPECT_FALSE(reg.ReadBinary("Blob", out, &size));
  // Unlike RegQueryValueEx, the wrapper treats a null buffer as a failure and not as a question
  // about the size.
  EXPECT_FALSE(reg.ReadBinary("Blob", nullptr, &size));
  EXPECT_FALSE(reg.WriteBinary("Bad", nullptr, 4));
  EXPECT_TRUE(reg.DeleteValue("Blob"));
  EXPECT_FALSE(reg.DeleteValue("Blob"));
}

TEST_F(RegistryWrapper, EnumeratesThreeSubkeysThenStopsWithAnEmptyName) {
  CVORegistry reg(HKEY_CURRENT_USER, "Software\\E", true);
  for (const char* n : {"One", "Three", "Two"}) CVORegistry(reg.GetKey(), n, true);
  CString name;
  std::vector<std::string> got;
  for (bool ok = reg.FirstSubKey(name); ok; ok = reg.NextSubKey(name)) got.push_back(name.GetString());
  EXPECT_EQ(got, (std::vector<std::string>{"One", "Three", "Two"}));
  EXPECT_EQ(name, "");
  EXPECT_TRUE(reg.SubKeyAt(name, 2));
  EXPECT_EQ(name, "Two");
  EXPECT_FALSE(reg.NextSubKey(name));

  reg.WriteDword("v1", 1);
  reg.WriteDword("v2", 2);
  ASSERT_TRUE(reg.FirstValue(name));
  EXPECT_EQ(name, "v1");
  ASSERT_TRUE(reg.NextValue(name));
  EXPECT_EQ(name, "v2");
  EXPECT_FALSE(reg.NextValue(name));
  EXPECT_EQ(name, "v2");  // value enumeration keeps the last name
}

TEST_F(RegistryWrapper, DeleteKeyRecursiveRemovesTwoLevelsOfChildren) {
  {
    CVORegistry root(HKEY_CLASSES_ROOT, "ThumbVorla.Extractor.1\\CLSID", true);
    CVORegistry a(HKEY_CLASSES_ROOT, "ThumbVorla.Extractor.1\\Sub\\Deeper", true);
    a.WriteString("x", "y");
  }
  CVORegistry top(HKEY_CLASSES_ROOT, "", false);
  EXPECT_TRUE(top.SubKeyExists("ThumbVorla.Extractor.1"));
  // RegDeleteKey refuses a key that has subkeys, so the children have to be removed before their
  // parents.
  EXPECT_TRUE(DeleteKeyRecursive(HKEY_CLASSES_ROOT, "ThumbVorla.Extractor.1"));
  EXPECT_FALSE(top.SubKeyExists("ThumbVorla.Extractor.1"));
  EXPECT_FALSE(DeleteKeyRecursive(HKEY_CLASSES_ROOT, "ThumbVorla.Extractor.1"));
  EXPECT_FALSE(DeleteKeyRecursive(HKEY_CLASSES_ROOT, nullptr));
  // An empty name must not empty the parent.
  CVORegistry keep(HKEY_CLASSES_ROOT, "Keep\\Child", true);
  EXPECT_FALSE(top.DeleteSubKey(""));
  EXPECT_TRUE(top.SubKeyExists("Keep\\Child"));
  // The wrapper keep has not been closed at this point, and its open child key must not stop the
  // deletion.
  EXPECT_TRUE(top.DeleteSubKey("Keep"));
  EXPECT_FALSE(top.SubKeyExists("Keep"));
}

// The two reads differ without a key: the string read ignores its default and returns an empty
// string, while the dword read hands its default back. The final open shows that none of the
// failed calls created the key.
TEST_F(RegistryWrapper, AWrapperWithoutKeyFailsWithoutTouchingTheRegistry) {
  CVORegistry reg(HKEY_CURRENT_USER, "Software\\Missing", false);
  EXPECT_EQ(reg.GetKey(), nullptr);
  EXPECT_EQ(reg.ReadString("a", "default"), "");
  EXPECT_EQ(reg.ReadDword("a", 9), 9u);
  EXPECT_FALSE(reg.WriteString("a", "b"));
  EXPECT_FALSE(reg.WriteDword("a", 1));
  CString name = "x";
  EXPECT_FALSE(reg.FirstSubKey(name));
  EXPECT_FALSE(reg.Close());
  CVORegistry copy(reg);
  EXPECT_EQ(copy.GetKey(), nullptr);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// The copy holds a handle of its own, so closing it leaves the first wrapper usable. A second
// Close has nothing left to close and returns false.
TEST_F(RegistryWrapper, CopyOpensTheSameKeyAndCloseReportsOnce) {
  CVORegistry reg(HKEY_CURRENT_USER, "Software\\C", true);
  reg.WriteString("n", "v");
  CVORegistry copy(reg);
  ASSERT_NE(copy.GetKey(), nullptr);
  EXPECT_EQ(copy.ReadString("n", nullptr), "v");
  EXPECT_TRUE(copy.Close());
  EXPECT_FALSE(copy.Close());
  EXPECT_EQ(reg.ReadString("n", nullptr), "v");
}

}  // namespace
