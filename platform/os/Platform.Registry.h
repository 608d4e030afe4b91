#pragma once
// The registry store: keys and typed values under a current-user and a machine root, kept
// together in "reg.xml" in the per-user configuration folder.
//
// Key paths use backslashes; a path that begins with one starts at the root, any other is
// relative to the open key. A key opened read-only is read as the store was when it was opened
// (one consistent view for the reads that follow); a key opened for writing is read as the file
// is at each call. Key and value names compare without regard to case and keep the
// case they were created with.
//
// File format:
//   <registry version="1">
//     <root name="HKEY_CURRENT_USER">
//       <key name="SOFTWARE">
//         <key name="Feldrane Ltd.">
//           <value name="DarkMode" type="integer">4</value>
//           <value name="Accounts" type="string">a@b.example</value>
//           <value name="LastModifiedDate" type="binary">0000000000c0e640</value>
//   ...
// Integers are decimal, raw bytes are lower-case hexadecimal. A string holding a NUL character
// is written in hexadecimal with the attribute encoding="hex", so every text is stored whole.
//
// Every write is one transaction: under an exclusive lock on "reg.xml.lock" (given up after a
// few seconds, failing the write) the file is read again, changed and replaced atomically, so
// two running copies never lose each other's changes. When "reg.xml" is a symbolic link, the
// file it points to is replaced. Reads reuse the parsed file while its identity and
// modification time stay the same; within a TRegistryReadBatch they look at it once. A write never
// makes the file longer than the reader accepts (MaxStoreFileSize): near that size it goes without
// indentation, and a change that would still not fit raises EInOutError (EFBIG, as a file-size
// limit does) and leaves the file as it was.
//
// Damage:
// - A value whose text does not fit its type (an integer "12abc", odd hex) reads as absent,
//   is reported once and is written back unchanged; the other values are not affected.
// - A file that is not well-formed XML, is not a registry file or nests keys deeper than 512
//   levels reads as empty and is moved aside ("reg.xml.bad", numbered when taken) and reported
//   before the first write replaces it.
// - A file that is there but cannot be read (permissions, I/O error) reads as empty and is
//   never written over: every write raises EInOutError and is reported.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TRegistryRoot : int { HKEY_CURRENT_USER = 0, HKEY_LOCAL_MACHINE = 1 };

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

struct TRegistryTree;

class TRegistry {
public:
    explicit TRegistry(TRegistryRoot root = HKEY_CURRENT_USER);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    TRegistryRoot RootKey() const { return FRootKey; }
    void SetRootKey(TRegistryRoot root);

    // False when the key does not exist.
    bool OpenKeyReadOnly(const std::string& path);
    // Creates the key and its missing parents when `canCreate`; false when it cannot.
    bool OpenKey(const std::string& path, bool canCreate);
    void CloseKey();
    bool KeyExists(const std::string& path);
    bool DeleteKey(const std::string& path);
    std::string CurrentPath() const;

    bool ValueExists(const std::string& name);
    TRegDataType GetDataType(const std::string& name);
    std::vector<std::string> GetValueNames();
    std::vector<std::string> GetKeyNames();
    bool DeleteValue(const std::string& name);

    // A missing string reads as empty; a string of another type raises.
    std::string ReadString(const std::string& name);
    // Missing or of another type: raises ERegistryException.
    int32_t ReadInteger(const std::string& name);
    std::vector<uint8_t> ReadBinaryData(const std::string& name);
    // Copies the raw bytes into `buffer`; raises when they do not fit.
    size_t ReadBinaryData(const std::string& name, void* buffer, size_t size);

    // Raise ERegistryException when no key is open for writing, EInOutError when the file
    // cannot be written.
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteBinaryData(const std::string& name, const void* buffer, size_t size);
    // Changes a string value in place, in one transaction: `change` gets the value as the file
    // holds it under the lock (empty when missing or of another type) and returns whether it
    // changed it, so a change another copy made before is kept. Nothing is written when it
    // returns false or raises, or when the value comes out as it was.
    void ModifyString(const std::string& name, const std::function<bool(std::string&)>& change);

    static std::string FileName();
    // Why the file is there but cannot be read ("Permission denied"); empty when it can be read
    // or is missing.
    static std::string ReadError();
    // Receives the reports on damage (see above); the default writes to stderr. The program
    // installs the application log at start-up.
    static void SetErrorReporter(std::function<void(const std::string&)> reporter);
    // Forgets the parsed file so the next read goes to disk (tests).
    static void FlushCache();

private:
    std::vector<std::string> Resolve(const std::string& path) const;
    template <typename F> void Write(const std::string& name, F&& change);

    TRegistryRoot FRootKey;
    std::vector<std::string> FCurrentKey;
    bool FKeyOpen = false;
    bool FReadOnly = true;
    std::shared_ptr<const TRegistryTree> FSnapshot; // the store as a read-only key saw it
};

// While one is held on a thread, the reads of that thread look at the file once: they take the
// store as the first of them found it, with this process's writes. A burst of reads (one refresh
// of the screens) then costs one look instead of one a value. A change by another copy shows from
// the next batch on; a write always reads the file again under its lock, so none is lost.
class TRegistryReadBatch {
public:
    TRegistryReadBatch();
    ~TRegistryReadBatch();
    TRegistryReadBatch(const TRegistryReadBatch&) = delete;
    TRegistryReadBatch& operator=(const TRegistryReadBatch&) = delete;
};
