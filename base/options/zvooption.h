#pragma once
// Option objects: settings kept as Qt properties (Q_PROPERTY, in declaration order with the
// ancestors' first) that are written to an XML file and read back without per-property code.
// Simple values are attributes of the object's element, sub-options child elements named after
// their property. A class with sub-options creates them in its constructor with CreateSubOption.
#include "base/core/zvostringlist.h"

#include <QByteArray>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class TZvoXmlNode;

// A list of items kept inside an option object: written as the collection's own properties and
// a child element "list" holding one element "item" per item.
class TZvoCollection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual const QMetaObject *ItemClass() const = 0;
    virtual int Count() const = 0;
    virtual QObject *Item(int index) const = 0;
    virtual QObject *AddItem() = 0;
    virtual void ClearItems() = 0;
    // Copies another collection of the same kind; anything else raises EConvertError.
    virtual void Assign(const QObject *source) = 0;
};

// A dynamic array of objects of one class, owned by the array: written as a child element named
// after the property holding one element per entry, named as the property without its last letter.
class TZvoOptionArrayBase : public QObject {
    Q_OBJECT
public:
    explicit TZvoOptionArrayBase(const QMetaObject *elementClass, QObject *parent = nullptr)
        : QObject(parent), elementClass_(elementClass)
    {
    }
    ~TZvoOptionArrayBase() override { Clear(); }
    const QMetaObject *ElementClass() const { return elementClass_; }
    int Count() const { return static_cast<int>(items_.size()); }
    QObject *At(int index) const { return items_[static_cast<size_t>(index)]; }
    // Frees the entries and gives the array Count empty slots.
    void Reset(int count);
    void Set(int index, QObject *item);  // takes ownership
    void Clear() { Reset(0); }

private:
    const QMetaObject *elementClass_;
    std::vector<QObject *> items_;
};

template <class T>
class TZvoOptionArray : public TZvoOptionArrayBase {
public:
    explicit TZvoOptionArray(QObject *parent = nullptr) : TZvoOptionArrayBase(&T::staticMetaObject, parent) {}
    T *operator[](int index) const { return static_cast<T *>(At(index)); }
};

class TZvoOption : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE TZvoOption();
    ~TZvoOption() override;

    // A root options object: RootName names the element of a new file, SecondRootName the one
    // used with the second-root switch; DefaultsClass (this class or an ancestor) supplies the
    // defaults when saving; OverlayExtension (with its dot) is accepted besides ".xml".
    template <class T>
    static std::unique_ptr<T> CreateRoot(const std::string &rootName, const std::string &secondRootName,
                                         const QMetaObject *defaultsClass, const std::string &overlayExtension)
    {
        auto root = std::make_unique<T>();
        root->Configure(rootName, secondRootName, defaultsClass, overlayExtension);
        return root;
    }
    // What CreateRoot does after construction; raises when the class does not descend from DefaultsClass.
    void Configure(const std::string &rootName, const std::string &secondRootName, const QMetaObject *defaultsClass,
                   const std::string &overlayExtension);

    void LoadFromFile(const std::string &fileName);
    void SaveToFile(const std::string &fileName);
    virtual void LoadXML(const std::string &fileName);
    virtual void SaveXML(const std::string &fileName, bool useSecondRoot);
    // The same on bytes in memory; Origin names them in errors.
    void LoadXMLFromBytes(const QByteArray &bytes, const std::string &origin);
    // The document that SaveXML would write: Existing (may be empty) updated in place, else a new one.
    QByteArray SaveXMLToBytes(const QByteArray &existing, const std::string &origin, bool useSecondRoot);

    virtual std::string BeforeLoadProp(const std::string &propName, const std::string &value);
    virtual std::string BeforeSaveProp(const std::string &propName, const std::string &value);
    virtual const QMetaObject *ResolveOptionClass(const QMetaObject *declaredClass);
    virtual QObject *CreateInstance(const QMetaObject *cls);
    virtual bool IsEmpty();
    // Deep copy between option objects; another kind of source raises EConvertError.
    virtual void Assign(const QObject *source);

    void SetModified(bool value) { modified_ = value; }
    bool Modified() const { return modified_; }
    TZvoOption *ParentOption() const { return parentOption_; }
    void SetParentOption(TZvoOption *value) { parentOption_ = value; }
    TStringList &LoadedFiles() { return loadedFiles_; }
    const std::string &RootName() const { return rootName_; }
    const std::string &SecondRootName() const { return secondRootName_; }
    const std::string &OverlayExtension() const { return overlayExtension_; }
    bool SaveAll() const { return saveAll_; }
    void SetSaveAll(bool value) { saveAll_ = value; }
    const QMetaObject *DefaultsClass() const { return defaultsClass_; }
    bool Excluded() const { return excluded_; }
    void SetExcluded(bool value) { excluded_ = value; }
    TStringList &ExcludedProperties() { return excludedProperties_; }
    // While set, every property read from a file is traced at tlTrace instead of tlAll.
    bool TraceReads() const { return traceReads_; }
    void SetTraceReads(bool value) { traceReads_ = value; }

protected:
    // Writes every remembered file when Modified is set, and clears it; never throws. The
    // destructor of a root class calls it, while the whole object is still there to be walked.
    void SaveIfModified() noexcept;

    // Builds the sub-option of a property of declared class T (or the class ResolveOptionClass
    // gives), owned by this object; null, with a warning traced, when it cannot be built.
    template <class T>
    T *CreateSubOption(const char *propertyName)
    {
        return qobject_cast<T *>(NewSubOption(&T::staticMetaObject, propertyName));
    }

private:
    struct TWalk;
    QObject *NewSubOption(const QMetaObject *declared, const char *propertyName);
    void InternalLoadXML(TZvoXmlNode *node, QObject *target, TWalk &walk);
    void InternalSaveSXF(TZvoXmlNode *node, QObject *target, QObject *defaults, TWalk &walk);
    std::string CheckedExtension(const std::string &fileName) const;

    TZvoOption *parentOption_ = nullptr;
    TStringList loadedFiles_;
    std::string rootName_, secondRootName_, overlayExtension_;
    bool modified_ = false;
    bool saveAll_ = false;
    const QMetaObject *defaultsClass_ = nullptr;
    bool excluded_ = false;
    TStringList excludedProperties_;
    bool traceReads_ = false;
};
