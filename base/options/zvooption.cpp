/*
 * Loads and saves the Qt properties of an option object as XML, and copies and compares those
 * properties between objects. LoadXMLFromBytes parses the text into a TZvoXmlDocument, and
 * InternalLoadXML reads each property from an attribute or a child element of the same name,
 * descending into sub-options, collections and arrays. SaveXML reads any existing file into the
 * document, and InternalSaveSXF writes each value that differs from a defaults instance and
 * removes any that match it, leaving unrelated nodes in place. A TWalk is shared by every level of
 * one walk, and GroupOf sorts each property into the kind that picks its conversion helpers.
 */
#include "base/options/zvooption.h"
#include "base/text/strutils.h"

#include "base/core/trace.h"
#include "base/core/zvoexception.h"
#include "base/core/zvovariant.h"
#include "base/options/zvoxmldoc.h"
#include "base/system/fileutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMetaProperty>

#include <cctype>
#include <charconv>
#include <limits>

// State shared by every level of one load or save: root supplies CreateInstance and saveAll_,
// useSecondRoot picks the root name and whether defaultsClass_ is used, and line is set before
// each value is converted so LoadXMLFromBytes can name it in an error.
struct TZvoOption::TWalk {
    TZvoOption *root;
    bool useSecondRoot;
    int line = 0;  // of the value being read, for the error message
};

namespace {

// What traces show of a value: a password or another secret only as "***".
std::string Shown(const std::string &propName, const std::string &value)
{
    // An empty value is returned as is, so an empty secret traces as empty rather than "***".
    if (value.empty())
        return value;
    // The match is a case-insensitive substring test on the property name, e.g. "DbPassword"
    // lowers to "dbpassword", which contains "password", so its value traces as "***".
    std::string lower = LowerCase(propName);
    for (const char *secret : {"contrasena", "contraseña", "password", "passwd", "pwd", "secret", "token"})
        if (lower.find(secret) != std::string::npos)
            return "***";
    return value;
}

// The kind that decides how each walk reads, writes and compares a property; Other makes load,
// save and Assign throw and makes IsEmpty warn.
enum class TGroup { Ordinal, Float, Text, Object, Array, Other };

// Properties of QObject itself (objectName) take no part.
int FirstProperty()
{
    // Every walk starts its loop at this index, so only properties declared below QObject are
    // visited.
    return QObject::staticMetaObject.propertyCount();
}

bool IsStdString(const QMetaType &t)
{
    // std::string has no fixed Qt type id for the switch below, so it is matched by comparing
    // metatypes.
    return t == QMetaType::fromType<std::string>();
}

TGroup GroupOf(const QMetaProperty &p)
{
    // Enumerations and sets are tested first because their metatype ids never match the built-in
    // cases below.
    if (p.isEnumType())
        return TGroup::Ordinal;
    const QMetaType t = p.metaType();
    if (IsStdString(t))
        return TGroup::Text;
    switch (t.id()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TGroup::Ordinal;
    case QMetaType::Double:
    case QMetaType::Float:
        return TGroup::Float;
    case QMetaType::QString:
        return TGroup::Text;
    default:
        break;
    }
    // A QObject pointer is an Array when its class derives from TZvoOptionArrayBase and an Object
    // otherwise, which covers sub-options and collections.
    if (t.flags() & QMetaType::PointerToQObject) {
        const QMetaObject *mo = t.metaObject();
        if (mo && mo->inherits(&TZvoOptionArrayBase::staticMetaObject))
            return TGroup::Array;
        return TGroup::Object;
    }
    return TGroup::Other;
}

// The kind as the class library's run-time type information names it.
std::string KindName(const QMetaProperty &p)
{
    // Sets are tested before plain enumerations so that they get their own name; the result only
    // appears in error and warning text.
    if (p.isFlagType())
        return "tkSet";
    if (p.isEnumType())
        return "tkEnumeration";
    const QMetaType t = p.metaType();
    if (IsStdString(t) || t.id() == QMetaType::QString)
        return "tkAString";
    switch (t.id()) {
    case QMetaType::Bool: return "tkBool";
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return "tkChar";
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt: return "tkInteger";
    case QMetaType::Long:
    case QMetaType::LongLong: return "tkInt64";
    case QMetaType::ULong:
    case QMetaType::ULongLong: return "tkQWord";
    case QMetaType::Double:
    case QMetaType::Float: return "tkFloat";
    default: break;
    }
    if (t.flags() & QMetaType::PointerToQObject)
        return "tkClass";
    if (t.id() == QMetaType::QVariant)
        return "tkVariant";
    return "tkUnknown";
}

QObject *ObjectOf(const QMetaProperty &p, const QObject *target)
{
    return p.read(target).value<QObject *>();
}

// Enumerations and sets are read as their raw integer, whatever their size.
qint64 ReadOrdinal(const QMetaProperty &p, const QObject *target)
{
    QVariant v = p.read(target);
    if (p.isEnumType()) {
        const void *d = v.constData();
        // The variant's raw storage is read at the enumeration's own size, so 1-, 2- and 8-byte
        // enumerations come out sign-extended; any other size is read as 32 bits.
        switch (p.metaType().sizeOf()) {
        case 1: return *static_cast<const qint8 *>(d);
        case 2: return *static_cast<const qint16 *>(d);
        case 8: return *static_cast<const qint64 *>(d);
        default: return *static_cast<const qint32 *>(d);
        }
    }
    if (p.metaType().id() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    // Unsigned 64-bit values are cast bit for bit, so a value above the qint64 maximum comes out
    // negative; OrdinalText and WriteOrdinal cast it back.
    if (p.metaType().id() == QMetaType::ULongLong || p.metaType().id() == QMetaType::ULong)
        return static_cast<qint64>(v.toULongLong());
    return v.toLongLong();
}

// False when the value does not fit the property's type.
bool WriteOrdinal(const QMetaProperty &p, QObject *target, qint64 value)
{
    const QMetaType t = p.metaType();
    // An enumeration is narrowed to its own size and wrapped as raw bytes, with no range check, so
    // the result depends only on whether the write succeeds.
    if (p.isEnumType()) {
        qint8 v8 = static_cast<qint8>(value);
        qint16 v16 = static_cast<qint16>(value);
        qint32 v32 = static_cast<qint32>(value);
        const void *raw = t.sizeOf() == 1 ? static_cast<const void *>(&v8)
                          : t.sizeOf() == 2 ? static_cast<const void *>(&v16)
                          : t.sizeOf() == 8 ? static_cast<const void *>(&value)
                                            : static_cast<const void *>(&v32);
        return p.write(target, QVariant(t, raw));
    }
    auto fits = [&](qint64 lo, qint64 hi) { return value >= lo && value <= hi; };
    switch (t.id()) {
    case QMetaType::Bool: return p.write(target, QVariant(value != 0));
    case QMetaType::Char:
    case QMetaType::SChar:
        // Plain and signed char accept -128 to 255, so a value given in either signed or unsigned
        // form is taken.
        if (!fits(-128, 255))
            return false;
        break;
    case QMetaType::UChar:
        if (!fits(0, 255))
            return false;
        break;
    case QMetaType::Short:
        if (!fits(std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()))
            return false;
        break;
    case QMetaType::UShort:
        if (!fits(0, std::numeric_limits<quint16>::max()))
            return false;
        break;
    case QMetaType::Int:
        if (!fits(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
            return false;
        break;
    case QMetaType::UInt:
        if (!fits(0, std::numeric_limits<quint32>::max()))
            return false;
        break;
    case QMetaType::ULong:
    // Going through qulonglong restores the bit pattern ParseOrdinal produced, e.g. text
    // 18446744073709551615 arrives as -1 and is written back as the unsigned maximum.
    case QMetaType::ULongLong: {
        QVariant v(static_cast<qulonglong>(value));
        v.convert(t);
        return p.write(target, v);
    }
    default: break;
    }
    // The remaining types, such as Long and LongLong, and the narrower ones that passed their
    // range check, are converted from qint64 by QVariant before the write.
    QVariant v(value);
    v.convert(t);
    return p.write(target, v);
}

int EnumKey(const QMetaEnum &e, const std::string &name, bool &ok)
{
    // The name is trimmed and compared case-insensitively; the first matching key wins, and a name
    // with no match sets ok to false and returns 0.
    std::string u = UpperCase(Trim(name));
    for (int i = 0; i < e.keyCount(); ++i)
        if (UpperCase(e.key(i)) == u) {
            ok = true;
            return e.value(i);
        }
    ok = false;
    return 0;
}

std::string OrdinalText(const QMetaProperty &p, qint64 value)
{
    // A set lists every nonzero key whose bits are all present, comma-separated, e.g. keys A=1,
    // B=2, AB=3 and value 3 give "A,B,AB"; value 0 gives an empty string.
    if (p.isFlagType()) {
        QMetaEnum e = p.enumerator();
        std::string s;
        for (int i = 0; i < e.keyCount(); ++i) {
            qint64 bit = e.value(i);
            if (bit != 0 && (value & bit) == bit)
                s += (s.empty() ? "" : ",") + std::string(e.key(i));
        }
        return s;
    }
    if (p.isEnumType()) {
        const char *key = p.enumerator().valueToKey(static_cast<int>(value));
        // An enumeration value with no key falls back to its decimal number.
        return key ? key : std::to_string(value);
    }
    if (p.metaType().id() == QMetaType::Bool)
        return value ? "Si" : "No";
    if (p.metaType().id() == QMetaType::ULongLong || p.metaType().id() == QMetaType::ULong)
        return std::to_string(static_cast<quint64>(value));
    return std::to_string(value);
}

// False when Text is not a value of the property's kind.
bool ParseOrdinal(const QMetaProperty &p, const std::string &text, qint64 &value)
{
    // A set may be wrapped in brackets and lists comma-separated keys that are OR-ed together,
    // e.g. "[a, b]" with A=1 and B=2 gives 3; empty text or "[]" gives 0, and any unknown key
    // makes the whole parse fail.
    if (p.isFlagType()) {
        std::string s = Trim(text);
        if (!s.empty() && s.front() == '[' && s.back() == ']')
            s = s.substr(1, s.size() - 2);
        value = 0;
        QMetaEnum e = p.enumerator();
        size_t pos = 0;
        while (!Trim(s).empty() && pos <= s.size()) {
            size_t comma = s.find(',', pos);
            std::string member = Trim(s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
            bool ok = false;
            value |= EnumKey(e, member, ok);
            if (!ok)
                return false;
            if (comma == std::string::npos)
                break;
            pos = comma + 1;
        }
        return true;
    }
    if (p.isEnumType()) {
        bool ok = false;
        value = EnumKey(p.enumerator(), text, ok);
        return ok;
    }
    if (p.metaType().id() == QMetaType::Bool) {
        // Only the first character counts: T, S, 1 or Y in either case is true, and anything else,
        // including empty text, is false, so a boolean never fails to parse.
        char c = text.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        value = c == 'T' || c == 'S' || c == '1' || c == 'Y';
        return true;
    }
    std::string s = Trim(text);
    // from_chars rejects a leading '+', so it is dropped first.
    if (!s.empty() && s[0] == '+')
        s.erase(0, 1);
    if (p.metaType().id() == QMetaType::ULongLong || p.metaType().id() == QMetaType::ULong) {
        quint64 u = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), u);
        value = static_cast<qint64>(u);
        // The whole trimmed text must be consumed and must fit, so "12abc" and out-of-range
        // numbers fail; parsing into quint64 also makes "-1" fail.
        return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
    }
    auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

double ReadFloat(const QMetaProperty &p, const QObject *target)
{
    return p.read(target).toDouble();
}

std::string ReadText(const QMetaProperty &p, const QObject *target)
{
    QVariant v = p.read(target);
    // A std::string property is read and written through QVariant::fromValue, and a QString one
    // through conversion to and from std::string.
    if (IsStdString(p.metaType()))
        return v.value<std::string>();
    return v.toString().toStdString();
}

void WriteText(const QMetaProperty &p, QObject *target, const std::string &value)
{
    if (IsStdString(p.metaType()))
        p.write(target, QVariant::fromValue(value));
    else
        p.write(target, QString::fromStdString(value));
}

std::string ClassName(const QObject *o)
{
    // A null object is named "nil" in the error text of Assign.
    return o ? o->metaObject()->className() : "nil";
}

// Copies the simple properties of one object of a class that is not an option object.
void CopySimpleProperties(const QObject *source, QObject *dest)
{
    // Properties are matched by name; a property missing from the source or not writable on the
    // destination is skipped, and only ordinal, float and text values are copied, never nested
    // objects.
    const QMetaObject *mo = dest->metaObject();
    for (int i = FirstProperty(); i < mo->propertyCount(); ++i) {
        QMetaProperty dp = mo->property(i);
        int si = source->metaObject()->indexOfProperty(dp.name());
        if (si < 0 || !dp.isWritable())
            continue;
        TGroup g = GroupOf(dp);
        if (g == TGroup::Ordinal || g == TGroup::Float || g == TGroup::Text)
            dp.write(dest, source->metaObject()->property(si).read(source));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Arrays

void TZvoOptionArrayBase::Reset(int count)
{
    // The array owns its items: every held item is deleted before the slots are refilled with
    // nulls, and a negative count gives an empty array.
    for (QObject *o : items_)
        delete o;
    items_.assign(static_cast<size_t>(count < 0 ? 0 : count), nullptr);
}

void TZvoOptionArrayBase::Set(int index, QObject *item)
{
    // at() throws std::out_of_range for an index outside the array; the old item is deleted unless
    // it is the same pointer being stored again.
    QObject *&slot = items_.at(static_cast<size_t>(index));
    if (slot != item)
        delete slot;
    slot = item;
}

// ---------------------------------------------------------------------------------------------
// Construction

TZvoOption::TZvoOption()
{
    // The excluded names are kept sorted and case-insensitive with duplicates ignored, so the
    // walks' IndexOf finds a name whatever its case.
    excludedProperties_.SetSorted(true);
    excludedProperties_.SetDuplicates(dupIgnore);
    excludedProperties_.SetCaseSensitive(false);
}

TZvoOption::~TZvoOption()
{
    // Unsaved changes are written to the loaded files before the object goes away.
    SaveIfModified();
    TraceSafe(tlTrace, "...TZvoOption.Destroy");
}

void TZvoOption::SaveIfModified() noexcept
{
    if (!modified_)
        return;
    // The flag is cleared first, so a failing save is not retried; each file is saved on its own,
    // and every exception, even one thrown while tracing, is swallowed, because this runs from the
    // destructor and is noexcept.
    modified_ = false;
    TraceSafe(tlTrace, std::string("TZvoOption.Destroy(") + metaObject()->className() + ")...");
    for (int i = 0; i < loadedFiles_.Count(); ++i) {
        try {
            SaveToFile(loadedFiles_.ValueFromIndex(i));
        } catch (const std::exception &e) {
            try {
                TraceException(&e);
            } catch (...) {
            }
        } catch (...) {
        }
    }
}

void TZvoOption::Configure(const std::string &rootName, const std::string &secondRootName,
                           const QMetaObject *defaultsClass, const std::string &overlayExtension)
{
    Trace(tlTrace, "TZvoOption.Create(" + rootName + ", " + secondRootName + ", " + metaObject()->className() + ")...");
    rootName_ = rootName;
    secondRootName_ = secondRootName;
    // The defaults class must be an ancestor of this class, because InternalSaveSXF reads default
    // values from an instance of it by the same property names; a null class means defaults come
    // from this object's own class.
    if (defaultsClass && !metaObject()->inherits(defaultsClass))
        throw EZvoError(std::string("TZvoOption.Create error de configuración: mi clase ") + metaObject()->className() +
                        " no hereda de la clase " + defaultsClass->className());
    defaultsClass_ = defaultsClass;
    overlayExtension_ = overlayExtension;
    Trace(tlTrace, "...TZvoOption.Create(" + secondRootName + ")...");
}

QObject *TZvoOption::NewSubOption(const QMetaObject *declared, const char *propertyName)
{
    Trace(tlAll, std::string("  crear propiedad \"") + propertyName + "\"...");
    const QMetaObject *cls = ResolveOptionClass(declared);
    // The instance is kept only if it is a TZvoOption of the declared class or a subclass;
    // otherwise it is deleted and null is returned, and a kept one is parented to this object,
    // which owns it.
    QObject *o = cls ? cls->newInstance() : nullptr;
    auto *opt = qobject_cast<TZvoOption *>(o);
    if (!opt || !o->metaObject()->inherits(declared)) {
        delete o;
        Trace(tlWarning, std::string("  ...no se puede crear la propiedad ") + propertyName);
        return nullptr;
    }
    opt->setParent(this);
    opt->parentOption_ = this;
    Trace(tlAll, std::string("Clase creada: ") + opt->metaObject()->className());
    return opt;
}

const QMetaObject *TZvoOption::ResolveOptionClass(const QMetaObject *declaredClass)
{
    return declaredClass;
}

QObject *TZvoOption::CreateInstance(const QMetaObject *cls)
{
    Trace(tlTrace, std::string("  crear instancia de la clase ") + cls->className());
    // newInstance needs a constructor with no arguments marked Q_INVOKABLE; a missing one throws
    // instead of returning null, and the caller owns the result.
    QObject *o = cls->newInstance();
    if (!o)
        throw EZvoError(std::string("No se puede crear una instancia de la clase ") + cls->className() +
                        " (le falta un constructor Q_INVOKABLE sin argumentos).");
    return o;
}

std::string TZvoOption::BeforeLoadProp(const std::string &, const std::string &value)
{
    return value;
}

std::string TZvoOption::BeforeSaveProp(const std::string &, const std::string &value)
{
    return value;
}

// ---------------------------------------------------------------------------------------------
// Files

std::string TZvoOption::CheckedExtension(const std::string &fileName) const
{
    size_t slash = fileName.find_last_of('/');
    size_t dot = fileName.rfind('.');
    std::string ext;
    // Only a dot after the last slash starts an extension, so "/a.b/file" has none and throws; the
    // extension is lower-cased, so ".XML" passes, and the overlay extension matches only if it is
    // given in lower case.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        for (size_t i = dot; i < fileName.size(); ++i)
            ext += static_cast<char>(std::tolower(static_cast<unsigned char>(fileName[i])));
    if (ext == ".xml")
        return ext;
    if (!overlayExtension_.empty() && ext == overlayExtension_)
        return overlayExtension_;
    throw EZvoError("La extensión del fichero de opciones " + fileName + " está desconocida.");
}

void TZvoOption::LoadFromFile(const std::string &fileName)
{
    // The extension is checked before anything is read, and the file is recorded under that
    // extension only after a successful load, for SaveIfModified to write back.
    std::string ext = CheckedExtension(fileName);
    LoadXML(fileName);
    loadedFiles_.SetValues(ext, fileName);
}

void TZvoOption::SaveToFile(const std::string &fileName)
{
    // Throws for an unknown extension; the file is always saved with the first root name.
    CheckedExtension(fileName);
    SaveXML(fileName, false);
}

void TZvoOption::LoadXML(const std::string &fileName)
{
    const std::string cls = metaObject()->className();
    Trace(tlTrace, cls + ".LoadXML(" + fileName + ")...");
    QFile f(QString::fromStdString(fileName));
    // A missing file is not an error: the options keep their current values.
    if (!f.exists()) {
        Trace(tlTrace, "...LoadXML: El fichero no existe.");
        return;
    }
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError("No se puede leer el fichero de opciones " + fileName + ": " + f.errorString().toStdString());
    QByteArray bytes = f.readAll();
    f.close();
    LoadXMLFromBytes(bytes, fileName);
    Trace(tlTrace, "..." + cls + ".LoadXML");
}

void TZvoOption::LoadXMLFromBytes(const QByteArray &bytes, const std::string &origin)
{
    TZvoXmlDocument doc;
    doc.Parse(bytes, origin);
    TWalk walk{this, false};
    try {
        // An EZvoError raised during the walk is rethrown with the origin and the line of the last
        // value read; errors from Parse are not caught here.
        InternalLoadXML(doc.Root(), this, walk);
    } catch (const EZvoError &e) {
        throw EZvoError(std::string(e.what()) + " (" + origin + ", línea " + std::to_string(walk.line) + ")");
    }
}

QByteArray TZvoOption::SaveXMLToBytes(const QByteArray &existing, const std::string &origin, bool useSecondRoot)
{
    TZvoXmlDocument doc;
    // Existing text, even an empty one, is parsed and updated in place, so nodes that match no
    // property survive the save; only a null array starts a new document under the chosen root
    // name.
    if (!existing.isNull()) {
        doc.Parse(existing, origin);
    } else {
        const std::string &root = useSecondRoot ? secondRootName_ : rootName_;
        if (root.empty())
            throw EZvoError("No se puede guardar el fichero porque no se ha asignado ningún nombre para la raíz del "
                            "fichero xml.");
        doc.NewDocument(root);
    }
    TWalk walk{this, useSecondRoot};
    InternalSaveSXF(doc.Root(), this, nullptr, walk);
    return doc.Serialize();
}

void TZvoOption::SaveXML(const std::string &fileName, bool useSecondRoot)
{
    Trace(tlTrace, std::string(metaObject()->className()) + ".SaveXML(" + fileName + ")...");
    const QString name = QString::fromStdString(fileName);
    QByteArray existing;  // null: no file yet
    std::string backup;
    if (QFileInfo::exists(name)) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError("No se puede leer el fichero de opciones " + fileName + ": " + f.errorString().toStdString());
        existing = f.readAll();
        // An empty file can read back as a null array, so it is made non-null to have it parsed
        // rather than treated as no file.
        if (existing.isNull())
            existing = QByteArray("");
        // A copy of the file as it was, beside it and with its mode (it may hold passwords),
        // kept until the new one is safely in place.
        QDir folder = QFileInfo(name).absoluteDir();
        // The backup takes the first unused name from TMP00000.tmp to TMP99999.tmp in the file's
        // folder; if the copy fails, the save goes ahead without one.
        for (int n = 0; n < 100000; ++n) {
            std::string candidate = folder.filePath(QString("TMP%1.tmp").arg(n, 5, 10, QChar('0'))).toStdString();
            if (QFileInfo::exists(QString::fromStdString(candidate)))
                continue;
            if (CopyFileKeepingMode(fileName, candidate)) {
                backup = candidate;
                Trace(tlTrace, "  ...guardar copia del fichero original en " + backup);
            }
            break;
        }
    }
    try {
        QByteArray bytes = SaveXMLToBytes(existing, fileName, useSecondRoot);
        // Written beside the file and renamed over it, so that a failed write leaves the old file
        // whole; a new file is readable by its owner only.
        ReplaceFileContents(fileName, bytes.toStdString(), 0600);
    } catch (...) {
        if (!backup.empty()) {
            TraceSafe(tlWarning, "Excepción, restaurar fichero xml de " + backup);
            // The file itself was never touched; the copy is no longer needed.
            QFile::remove(QString::fromStdString(backup));
        }
        throw;
    }
    if (!backup.empty())
        QFile::remove(QString::fromStdString(backup));
    Trace(tlTrace, "...SaveXML");
}

// ---------------------------------------------------------------------------------------------
// The walks

void TZvoOption::InternalLoadXML(TZvoXmlNode *node, QObject *target, TWalk &walk)
{
    Trace(tlTrace, "InternalLoadXML(" + node->Name + ")...");
    auto *opt = qobject_cast<TZvoOption *>(target);
    // traceReads_ raises the per-property trace lines from tlAll to tlTrace for this object.
    const TTraceLevel level = opt && opt->traceReads_ ? tlTrace : tlAll;
    const QMetaObject *mo = target->metaObject();
    for (int i = FirstProperty(); i < mo->propertyCount(); ++i) {
        QMetaProperty p = mo->property(i);
        const std::string name = p.name();
        if (opt && opt->excludedProperties_.IndexOf(name) >= 0)
            continue;
        Trace(level, "  leer propiedad \"" + name + "\"...");
        const TGroup group = GroupOf(p);
        TZvoXmlNode *element = nullptr;
        std::string value;
        if (group == TGroup::Object || group == TGroup::Array) {
            element = node->ChildElement(name);
            if (!element)
                continue;
        } else {
            int a = node->AttributeIndex(name);
            // An attribute is preferred over a child element's text; with neither present the
            // property keeps its current value.
            if (a >= 0) {
                value = node->Attributes[static_cast<size_t>(a)].second;
            } else {
                element = node->ChildElement(name);
                if (!element)
                    continue;
                value = element->Text();
            }
            // The line is recorded before conversion, so a conversion error reports the line of
            // the bad value.
            walk.line = (element ? element : node)->Line;
            if (opt)
                value = opt->BeforeLoadProp(name, value);
            Trace(level, "  ...Valor=\"" + Shown(name, value) + "\"...");
        }
        switch (group) {
        case TGroup::Ordinal: {
            qint64 v = 0;
            if (!ParseOrdinal(p, value, v) || !WriteOrdinal(p, target, v))
                throw EConvertError(node->Name + "." + name + ": Error al convertir el valor \"" + value + "\" a un " +
                                    KindName(p) + ".");
            break;
        }
        case TGroup::Float: {
            bool ok = false;
            double d = QString::fromStdString(Trim(value)).toDouble(&ok);
            if (!ok)
                throw EConvertError("\"" + value + "\" is an invalid float");
            p.write(target, QVariant(d));
            break;
        }
        case TGroup::Text:
            WriteText(p, target, value);
            break;
        case TGroup::Object: {
            QObject *sub = ObjectOf(p, target);
            auto *subOpt = qobject_cast<TZvoOption *>(sub);
            // A null sub-object or an excluded sub-option is left unread, along with its whole
            // subtree.
            if (!sub || (subOpt && subOpt->excluded_))
                break;
            InternalLoadXML(element, sub, walk);
            if (auto *coll = qobject_cast<TZvoCollection *>(sub)) {
                // A collection is emptied and rebuilt from the item elements under its list
                // element, one AddItem per item.
                coll->ClearItems();
                if (TZvoXmlNode *list = element->ChildElement("list"))
                    for (TZvoXmlNode *itemNode : list->ChildElements("item"))
                        InternalLoadXML(itemNode, coll->AddItem(), walk);
            }
            break;
        }
        case TGroup::Array: {
            auto *arr = qobject_cast<TZvoOptionArrayBase *>(ObjectOf(p, target));
            if (!arr)
                break;
            // Each element is a child named after the property without its last character, e.g.
            // "Servers" holds "Server" elements; the array is resized to their count and filled
            // with new instances of its element class, whose parentOption_ is the containing
            // option or null when the target is not one.
            std::vector<TZvoXmlNode *> elems = element->ChildElements(name.substr(0, name.size() - 1));
            arr->Reset(static_cast<int>(elems.size()));
            for (size_t k = 0; k < elems.size(); ++k) {
                QObject *obj = walk.root->CreateInstance(arr->ElementClass());
                arr->Set(static_cast<int>(k), obj);
                if (auto *o = qobject_cast<TZvoOption *>(obj))
                    o->parentOption_ = opt;
                InternalLoadXML(elems[k], obj, walk);
            }
            break;
        }
        case TGroup::Other:
            throw EZvoError("Tipo no soportado.");
        }
    }
    Trace(tlTrace, "...InternalLoadXML(" + node->Name + ")");
}

void TZvoOption::InternalSaveSXF(TZvoXmlNode *node, QObject *target, QObject *defaults, TWalk &walk)
{
    Trace(tlTrace, "InternalSaveSXF(" + node->Name + ")...");
    auto *opt = qobject_cast<TZvoOption *>(target);
    std::unique_ptr<QObject> ownDefaults;
    // With no defaults given, a fresh instance of the target's class, or of defaultsClass_ for a
    // first-root save, is created and freed on return; sub-objects pass the defaults' own
    // sub-object, while collection items and array elements pass null to get a fresh instance
    // each.
    if (!defaults) {
        const QMetaObject *cls = target->metaObject();
        if (!walk.useSecondRoot && opt && opt->defaultsClass_)
            cls = opt->defaultsClass_;
        ownDefaults.reset(walk.root->CreateInstance(cls));
        defaults = ownDefaults.get();
    }
    const bool saveAll = walk.root->saveAll_;
    const QMetaObject *dmo = defaults->metaObject();
    const QMetaObject *tmo = target->metaObject();
    // The defaults' properties drive the loop, so a property only on the target is not saved, and
    // one only on the defaults class is skipped with a trace.
    for (int i = FirstProperty(); i < dmo->propertyCount(); ++i) {
        QMetaProperty dp = dmo->property(i);
        const std::string name = dp.name();
        if (!dp.isStored() || (opt && opt->excludedProperties_.IndexOf(name) >= 0))
            continue;
        int ti = tmo->indexOfProperty(dp.name());
        if (ti < 0) {
            Trace(tlAll, "  ...NO se guarda porque no existe en la clase " + std::string(tmo->className()) +
                             ", solo existe en " + dmo->className() + ".");
            continue;
        }
        QMetaProperty tp = tmo->property(ti);
        Trace(tlAll, "  guardar propiedad \"" + name + "\"...");
        const TGroup group = GroupOf(tp);
        int attr = -1;
        TZvoXmlNode *element = nullptr;
        if (group == TGroup::Object || group == TGroup::Array) {
            element = node->ChildElement(name);
        } else {
            attr = node->AttributeIndex(name);
            if (attr < 0)
                element = node->ChildElement(name);
        }
        bool write = false;
        std::string text;
        switch (group) {
        case TGroup::Ordinal: {
            qint64 v = ReadOrdinal(tp, target);
            // With saveAll_ set on the root every value is written; otherwise only one that
            // differs from the default, compared as raw integers for ordinals and exactly for
            // floats.
            if (saveAll || v != ReadOrdinal(dp, defaults)) {
                write = true;
                text = OrdinalText(tp, v);
            }
            break;
        }
        case TGroup::Float: {
            double v = ReadFloat(tp, target);
            if (saveAll || v != ReadFloat(dp, defaults)) {
                write = true;
                text = FloatToStr(v);
            }
            break;
        }
        case TGroup::Text:
            text = ReadText(tp, target);
            write = saveAll || text != ReadText(dp, defaults);
            break;
        case TGroup::Object: {
            QObject *sub = ObjectOf(tp, target);
            QObject *subDef = ObjectOf(dp, defaults);
            auto *subOpt = qobject_cast<TZvoOption *>(sub);
            if (!sub || (subOpt && subOpt->excluded_))
                break;
            // The element is created even when nothing under it differs from the defaults, so an
            // empty element can remain.
            if (!element)
                element = node->AppendElement(name);
            InternalSaveSXF(element, sub, subDef, walk);
            if (auto *coll = qobject_cast<TZvoCollection *>(sub)) {
                // The list is written anew, so that saving again does not add a second one.
                while (TZvoXmlNode *old = element->ChildElement("list"))
                    element->RemoveChild(old);
                TZvoXmlNode *list = element->AppendElement("list");
                for (int k = 0; k < coll->Count(); ++k)
                    InternalSaveSXF(list->AppendElement("item"), coll->Item(k), nullptr, walk);
            }
            break;
        }
        case TGroup::Array: {
            // The array element is removed and built anew on each save, so elements from an
            // earlier, longer array do not linger.
            if (element)
                node->RemoveChild(element);
            element = node->AppendElement(name);
            const std::string itemName = name.substr(0, name.size() - 1);
            auto *arr = qobject_cast<TZvoOptionArrayBase *>(ObjectOf(tp, target));
            if (!arr)
                break;
            for (int k = 0; k < arr->Count(); ++k) {
                QObject *o = arr->At(k);
                auto *oOpt = qobject_cast<TZvoOption *>(o);
                if (!o || (oOpt && oOpt->excluded_))
                    continue;
                InternalSaveSXF(element->AppendElement(itemName), o, nullptr, walk);
            }
            // With saveAll_ set, an empty array still gets one element holding a fresh instance's
            // values.
            if (saveAll && arr->Count() == 0) {
                std::unique_ptr<QObject> sample(walk.root->CreateInstance(arr->ElementClass()));
                InternalSaveSXF(element->AppendElement(itemName), sample.get(), nullptr, walk);
            }
            break;
        }
        case TGroup::Other:
            throw EZvoError(name + ": Tipo del campo " + KindName(tp) + " no soportado.");
        }
        if (group == TGroup::Object || group == TGroup::Array)
            continue;
        if (write) {
            if (opt)
                text = opt->BeforeSaveProp(name, text);
            // An existing attribute is updated, else an existing element gets the text, else a new
            // attribute is appended, so a value keeps the form it already had in the file.
            if (attr >= 0) {
                Trace(tlAll, "  ...poner nodo o atributo " + name + " con valor \"" + Shown(name, text) + "\"...");
                node->Attributes[static_cast<size_t>(attr)].second = text;
            } else if (element) {
                Trace(tlAll, "  ...poner nodo o atributo " + name + " con valor \"" + Shown(name, text) + "\"...");
                element->SetText(text);
            } else {
                Trace(tlAll, "  ...poner atributo " + name + " con valor \"" + Shown(name, text) + "\"...");
                node->Attributes.emplace_back(name, text);
            }
        } else {
            Trace(tlAll, "  ...no se tiene que guardar porque coincide con el valor por defecto...");
            if (attr >= 0)
                node->RemoveAttribute(attr);
            else if (element)
                node->RemoveChild(element);  // else the old value would come back at the next load
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Emptiness and copies

bool TZvoOption::IsEmpty()
{
    Trace(tlTrace, "TZvoOption.IsEmpty...");
    // Emptiness means equal to a fresh instance of this object's own class, not of defaultsClass_,
    // for every stored and non-excluded property; the loop stops at the first difference.
    std::unique_ptr<QObject> fresh(CreateInstance(metaObject()));
    bool result = true;
    const QMetaObject *mo = metaObject();
    for (int i = FirstProperty(); i < mo->propertyCount() && result; ++i) {
        QMetaProperty p = mo->property(i);
        if (!p.isStored() || excludedProperties_.IndexOf(p.name()) >= 0)
            continue;
        switch (GroupOf(p)) {
        case TGroup::Ordinal: result = ReadOrdinal(p, this) == ReadOrdinal(p, fresh.get()); break;
        case TGroup::Float: result = ReadFloat(p, this) == ReadFloat(p, fresh.get()); break;
        case TGroup::Text: result = ReadText(p, this) == ReadText(p, fresh.get()); break;
        case TGroup::Object: {
            QObject *sub = ObjectOf(p, this);
            if (auto *subOpt = qobject_cast<TZvoOption *>(sub)) {
                // An excluded sub-option counts as empty; a collection is empty with no items, and
                // an array when it is null or has none.
                if (!subOpt->excluded_)
                    result = subOpt->IsEmpty();
            } else if (auto *coll = qobject_cast<TZvoCollection *>(sub)) {
                result = coll->Count() == 0;
            }
            break;
        }
        case TGroup::Array: {
            auto *arr = qobject_cast<TZvoOptionArrayBase *>(ObjectOf(p, this));
            result = !arr || arr->Count() == 0;
            break;
        }
        case TGroup::Other:
            // An unsupported kind is only traced and leaves the result as it was.
            Trace(tlWarning, std::string("IsEmpty(") + p.name() + "): Tipo del campo " + KindName(p) + " no soportado.");
            break;
        }
    }
    Trace(tlTrace, "...TZvoOption.IsEmpty");
    return result;
}

void TZvoOption::Assign(const QObject *source)
{
    const auto *src = qobject_cast<const TZvoOption *>(source);
    const std::string me = metaObject()->className();
    if (!src)
        throw EConvertError("Cannot assign a " + ClassName(source) + " to a " + me);
    const std::string them = src->metaObject()->className();
    Trace(tlTrace, me + ".Assign(" + them + ")...");
    const QMetaObject *smo = src->metaObject();
    const QMetaObject *dmo = metaObject();
    // When the source derives from this class, this class's properties are walked; otherwise the
    // source's are, and each must also exist here or Assign throws, e.g. assigning a base object
    // to a derived one leaves the derived class's extra properties untouched.
    const QMetaObject *walkOver = smo->inherits(dmo) ? dmo : smo;
    const QMetaObject *other = walkOver == dmo ? smo : dmo;
    const std::string where = "TZvoOption.Assign(" + me + "<-" + them + "): ";
    for (int i = FirstProperty(); i < walkOver->propertyCount(); ++i) {
        const char *name = walkOver->property(i).name();
        int oi = other->indexOfProperty(name);
        if (oi < 0)
            throw EZvoError(where + "No existe la propiedad \"" + name + "\" en ambas clases.");
        QMetaProperty sp = smo->property(smo->indexOfProperty(name));
        QMetaProperty dp = dmo->property(dmo->indexOfProperty(name));
        // Types must match exactly, with no conversion between, say, Int and LongLong.
        if (sp.metaType() != dp.metaType())
            throw EZvoError(where + "Propiedad \"" + name + "\" con tipo diferente en ambas clases.");
        switch (GroupOf(dp)) {
        case TGroup::Ordinal:
        case TGroup::Float:
        case TGroup::Text:
            dp.write(this, sp.read(src));
            break;
        case TGroup::Object: {
            QObject *s = ObjectOf(sp, src);
            QObject *d = ObjectOf(dp, this);
            if (!s || !d)
                throw EZvoError(std::string("Error interno en TZvoOption.Assign: no está asignada la subclase de la "
                                            "propiedad ") + name + " en origen y/o destino.");
            // Sub-options are assigned recursively and adopt this object as parentOption_;
            // collections use their own Assign, and any other object throws.
            if (auto *dOpt = qobject_cast<TZvoOption *>(d)) {
                dOpt->Assign(s);
                dOpt->parentOption_ = this;
            } else if (auto *coll = qobject_cast<TZvoCollection *>(d)) {
                coll->Assign(s);
            } else {
                throw EConvertError("Cannot assign a " + ClassName(s) + " to a " + ClassName(d));
            }
            break;
        }
        case TGroup::Array: {
            auto *s = qobject_cast<TZvoOptionArrayBase *>(ObjectOf(sp, src));
            auto *d = qobject_cast<TZvoOptionArrayBase *>(ObjectOf(dp, this));
            if (!s || !d)
                throw EZvoError(std::string("Error interno en TZvoOption.Assign: no está asignada la subclase de la "
                                            "propiedad ") + name + " en origen y/o destino.");
            // The destination is resized to the source's count; null source elements stay null,
            // and each copy is made from the element's actual class, deep-copied when it is an
            // option and by simple properties otherwise.
            d->Reset(s->Count());
            for (int k = 0; k < s->Count(); ++k) {
                QObject *e = s->At(k);
                if (!e)
                    continue;
                QObject *copy = CreateInstance(e->metaObject());
                d->Set(k, copy);
                if (auto *cOpt = qobject_cast<TZvoOption *>(copy)) {
                    cOpt->Assign(e);
                    cOpt->parentOption_ = this;
                } else {
                    CopySimpleProperties(e, copy);
                }
            }
            break;
        }
        case TGroup::Other:
            throw EZvoError("Tipo no soportado.");
        }
    }
    // The configuration fields are copied as well, but modified_, loadedFiles_ and this object's
    // own parentOption_ are left as they were.
    rootName_ = src->rootName_;
    secondRootName_ = src->secondRootName_;
    overlayExtension_ = src->overlayExtension_;
    saveAll_ = src->saveAll_;
    defaultsClass_ = src->defaultsClass_;
    excluded_ = src->excluded_;
    excludedProperties_.Assign(src->excludedProperties_);
}
