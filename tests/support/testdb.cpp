#include "support/testdb.h"

#include "platform/firebird/ibclientlibrary.h"
#include "database/access/crearbddesdescripts.h"
#include "platform/firebird/ibsql.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

namespace {

std::shared_ptr<TIBDatabase> NewConnection(const std::string &path, const std::string &lcCtype)
{
    auto db = std::make_shared<TIBDatabase>();
    db->SetDatabaseName(path);
    db->SetLoginPrompt(false);
    db->Params().Add("user_name=SYSDBA");
    // A small page cache: tests use a few pages, and a large cache costs more to map and
    // unmap than the tests take.
    db->Params().Add("num_buffers=256");
    // An empty lcCtype leaves the connection character set to the engine.
    if (!lcCtype.empty())
        db->Params().Add("lc_ctype=" + lcCtype);
    return db;
}

bool ServerListens()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Non-blocking, so a port that drops packets stalls the run no longer than the poll below.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3050);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // Waits up to 1000 ms; SO_ERROR then tells whether the connection was made or refused.
        ok = poll(&p, 1, 1000) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    close(fd);
    return ok;
}

void BuildCache(const QString &cacheDir, const QString &cached,
                const std::vector<std::pair<std::string, std::string>> &scripts, const std::string &defaultCharSet)
{
    // Databases of schemas nobody used for days, and builds that died half-way, go.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo &old : QDir(cacheDir).entryInfoList({"*.fdb", "*.tmp"}, QDir::Files)) {
        qint64 age = old.lastModified().secsTo(now);
        // A .fdb unused for four days goes, as does a .tmp older than an hour; one used yesterday
        // stays.
        if ((old.suffix() == "fdb" && age > 3 * 86400) || (old.suffix() == "tmp" && age > 3600))
            QFile::remove(old.absoluteFilePath());
    }
    // Built under a name of our own, then renamed: parallel test processes never see half a
    // database.
    CrearBDDesdeScripts(cached.toStdString(), scripts, defaultCharSet,
                        {"user_name=SYSDBA", "num_buffers=256", "force_write=0"});
}

}  // namespace

void TTestDB::PrepareEmbeddedEngine()
{
    // Runs once per process; later calls return at once.
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!std::getenv("FIREBIRD_LOCK")) {
        std::string dir = QDir::tempPath().toStdString() + "/zovrasii-fblock-" + std::to_string(getuid());
        QDir().mkpath(QString::fromStdString(dir));
        // Overwrite 0 keeps a value set meanwhile; the user id in the folder name keeps users of
        // one machine from sharing lock files.
        setenv("FIREBIRD_LOCK", dir.c_str(), 0);
    }
}

std::vector<std::string> TTestDB::DbScripts()
{
    QDir dir(QString(ZVO_SOURCE_DIR) + "/db");
    std::vector<std::string> result;
    // Name order is the order the scripts run in; a missing folder gives an empty list.
    for (const QFileInfo &info : dir.entryInfoList({"*.sql"}, QDir::Files, QDir::Name))
        result.push_back(info.absoluteFilePath().toStdString());
    return result;
}

TTestDB::TTestDB(std::vector<std::string> scripts, const std::string &defaultCharSet)
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const std::string &file : scripts)
        texts.emplace_back(QFileInfo(QString::fromStdString(file)).fileName().toStdString(), TTestDB::ReadScript(file));
    Build(texts, defaultCharSet);
}

std::unique_ptr<TTestDB> TTestDB::FromSQL(const std::vector<std::string> &scriptTexts,
                                          const std::string &defaultCharSet)
{
    // The tag constructor skips the default script list the public one would take.
    std::unique_ptr<TTestDB> db(new TTestDB(TNoScripts{}));
    std::vector<std::pair<std::string, std::string>> texts;
    // Texts are named by position, so the same texts in another order make another cache entry.
    for (size_t i = 0; i < scriptTexts.size(); ++i)
        texts.emplace_back("script" + std::to_string(i + 1), scriptTexts[i]);
    db->Build(texts, defaultCharSet);
    return db;
}

void TTestDB::Build(const std::vector<std::pair<std::string, std::string>> &scripts, const std::string &defaultCharSet)
{
    PrepareEmbeddedEngine();
    if (!dir_.isValid())
        throw std::runtime_error("TTestDB: no temporary folder");
    path_ = dir_.filePath("test.fdb").toStdString();

    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Changing the client library version or character set gives a new cache file instead of
    // reusing one built differently.
    hash.addData(QByteArray::fromStdString("v1\n" + IBClientVersion() + "\n" + defaultCharSet + "\n"));
    for (const auto &script : scripts) {
        hash.addData(QByteArray::fromStdString(script.first + "\n"));
        hash.addData(QByteArray::fromStdString(script.second + "\n"));
    }
    QString cacheDir = QDir::tempPath() + "/zovrasii-testdb-" + QString::number(getuid());
    QDir().mkpath(cacheDir);
    QString cached = cacheDir + "/" + QString::fromLatin1(hash.result().toHex().left(32)) + ".fdb";

    // Two tries: another process may drop an old cache entry between our look and our copy.
    for (int attempt = 0;; ++attempt) {
        if (!QFile::exists(cached))
            BuildCache(cacheDir, cached, scripts, defaultCharSet);
        // If another process pruned the cache file after the exists check, the copy fails and the
        // second pass rebuilds it; a failure with the file present, or on the second pass, throws.
        if (QFile::copy(cached, QString::fromStdString(path_)))
            break;
        if (attempt > 0 || QFile::exists(cached))
            throw std::runtime_error("TTestDB: cannot copy " + cached.toStdString());
    }
    // Null times set access and modification time to now, so BuildCache's pruning counts from this
    // use.
    utimensat(AT_FDCWD, cached.toLocal8Bit().constData(), nullptr, 0);  // in use: not old
    QFile::setPermissions(QString::fromStdString(path_), QFile::ReadOwner | QFile::WriteOwner);
}

TTestDB::~TTestDB()
{
    // The transaction goes before the connection it was made on, and both before the temporary
    // folder with the database file is removed.
    transaction_.reset();
    database_.reset();
}

std::shared_ptr<TIBDatabase> TTestDB::Connect(const std::string &lcCtype) const
{
    auto db = NewConnection(path_, lcCtype);
    db->Open();
    return db;
}

std::shared_ptr<TIBDatabase> TTestDB::Database()
{
    if (!database_) {
        database_ = Connect();
        transaction_ = std::make_shared<TIBTransaction>(database_);
        database_->SetDefaultTransaction(transaction_);
    }
    return database_;
}

std::shared_ptr<TIBTransaction> TTestDB::Transaction()
{
    // Called to make the connection and transaction on first use.
    Database();
    if (!transaction_->InTransaction())
        transaction_->StartTransaction();
    return transaction_;
}

void TTestDB::Execute(const std::string &sql) const
{
    // Uses a connection and transaction of its own, committed here, whatever the state of the kept
    // transaction.
    auto tr = std::make_shared<TIBTransaction>(Connect());
    tr->StartTransaction();
    TIBSQL q;
    q.SetTransaction(tr);
    q.SetParamCheck(false);  // a literal statement: a ":" in it is no parameter
    q.SetSQL(sql);
    q.ExecQuery();
    tr->Commit();
}

bool TTestServer::Available()
{
    // Probe and password lookup run once per process; -1 means not yet checked.
    static int state = -1;
    if (state < 0) {
        state = ServerListens() && !Password().empty() ? 1 : 0;
    }
    return state == 1;
}

bool TTestServer::Expected()
{
    const char *state = std::getenv("ZVO_FB_SERVER");
    return state && std::string(state) == "started";
}

std::string TTestServer::Password()
{
    // The environment variable wins over both files.
    if (const char *env = std::getenv("ZVO_FB_PASSWORD"))
        return env;
    // The package's file is root's; scripts/firebird-server.sh leaves a copy for the test user.
    std::string state = std::getenv("ZVO_FB_STATE") ? std::getenv("ZVO_FB_STATE")
                                                     : "/tmp/zovrasii-firebird-" + std::to_string(getuid());
    for (const std::string &file : {std::string("/etc/firebird/3.0/SYSDBA.password"), state + "/SYSDBA.password"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            // Takes the first such line of the first readable file; a missing file gives no lines.
            // E.g. ISC_PASSWORD="pw" with a trailing space gives pw.
            if (line.rfind("ISC_PASSWORD=", 0) == 0) {
                std::string value = line.substr(13);
                while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
                    value.pop_back();
                // Only the first character is checked, yet both first and last are removed.
                if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
                    value = value.substr(1, value.size() - 2);
                return value;
            }
        }
    }
    // An empty password makes Available() false.
    return {};
}

// The process id keeps parallel test processes apart: name "alta" in process 4321 gives
// /tmp/zovrasii-server-4321-alta.fdb.
std::string TTestServer::NewDatabasePath(const std::string &name)
{
    // The server runs as its own user: it creates the file in a folder it can write.
    return "/tmp/zovrasii-server-" + std::to_string(getpid()) + "-" + name + ".fdb";
}

std::string TTestDB::ReadScript(const std::string &name)
{
    // Binary mode keeps every byte, so the text hashed for the cache is exactly the file.
    std::ifstream in(name, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
