/*
 * Extends the identifier token type so that each unquoted identifier it matches is checked against
 * a reserved word list and a keyword list, with the result set as bits in the token's Attributes.
 * Both lists start as shared pointers to function-local defaults built once from the two comma
 * texts. They stay shared until ChangeReservedWords or ChangeKeywords gives the type its own copy.
 * While a type still holds a default list, ASCII words are looked up in a hash set of the
 * upper-case defaults; otherwise the list's case-insensitive Find answers. Assign shares the
 * source's lists, so a later change copies again.
 */
#include "database/sql/zvosqltokentype.h"

#include <unordered_set>

namespace {

// The flags are set before the comma text is loaded, so the words go in sorted, without duplicates
// and compared without regard to case, and Find can search them.
std::shared_ptr<TZvoStringList> MakeWordList(const char *commaText)
{
    auto list = std::make_shared<TZvoStringList>();
    list->SetSorted(true);
    list->SetDuplicates(dupIgnore);
    list->SetCaseSensitive(false);
    list->SetCommaText(commaText);
    return list;
}

// Built once; every type shares them until it changes its own.
const std::shared_ptr<TZvoStringList> &DefaultReservedWords()
{
    static const std::shared_ptr<TZvoStringList> list = MakeWordList(TZvoSQLTokenType::ReservedWordsText);
    return list;
}

const std::shared_ptr<TZvoStringList> &DefaultKeywords()
{
    static const std::shared_ptr<TZvoStringList> list = MakeWordList(TZvoSQLTokenType::KeywordsText);
    return list;
}

// A fresh list filled from Source; the change methods use it to give a type its own copy while the
// shared list stays as it is.
std::shared_ptr<TZvoStringList> OwnCopy(const TZvoStringList &source)
{
    auto list = std::make_shared<TZvoStringList>();
    list->Assign(source);
    return list;
}

// Only whether Find succeeds counts; the index it yields is dropped.
bool Contains(const TZvoStringList &list, const std::string &word)
{
    int i;
    return list.Find(word, i);
}

// The default lists as hash sets of their upper-case words: every identifier of every
// statement is looked up in both.
std::unordered_set<std::string> UpperSet(const TZvoStringList &list)
{
    std::unordered_set<std::string> set;
    for (int i = 0; i < list.Count(); ++i)
        set.insert(ApplyCharCase(list[i], ccUpper));
    return set;
}

// True when every byte is below 0x80; an empty string counts as ASCII.
bool IsAscii(const std::string &s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// Case-insensitive membership; the hash set answers for ASCII words of an unchanged list.
bool InWords(const std::shared_ptr<TZvoStringList> &list, const std::shared_ptr<TZvoStringList> &defaults,
             const std::unordered_set<std::string> &fast, const std::string &word)
{
    // Pointer identity tells whether the type still uses the default list. Once a Change call has
    // copied it, the pointers differ and the list itself is searched, so edits to it are seen.
    if (list == defaults && IsAscii(word))
        return fast.count(ApplyCharCase(word, ccUpper)) > 0;
    return Contains(*list, word);
}

// Made on first call from the default list and never changed afterwards, which is why it may
// answer only while a type's list is that default.
const std::unordered_set<std::string> &FastReservedWords()
{
    static const std::unordered_set<std::string> set = UpperSet(*DefaultReservedWords());
    return set;
}

const std::unordered_set<std::string> &FastKeywords()
{
    static const std::unordered_set<std::string> set = UpperSet(*DefaultKeywords());
    return set;
}

}  // namespace

const char *const TZvoSQLTokenType::ReservedWordsText =
    "ADD,ADMIN,ALL,ALTER,AND,ANY,AS,AT,AVG,BEGIN,BETWEEN,BIGINT,BIT_LENGTH,BLOB,BOTH,BY,CASE,CAST,CHAR,"
    "CHAR_LENGTH,CHARACTER,CHARACTER_LENGTH,CHECK,CLOSE,COLLATE,COLUMN,COMMIT,CONNECT,CONSTRAINT,COUNT,"
    "CREATE,CROSS,CURRENT,CURRENT_CONNECTION,CURRENT_DATE,CURRENT_ROLE,CURRENT_TIME,CURRENT_TIMESTAMP,"
    "CURRENT_TRANSACTION,CURRENT_USER,CURSOR,DATE,DAY,DEC,DECIMAL,DECLARE,DEFAULT,DELETE,DELETING,"
    "DISCONNECT,DISTINCT,DOUBLE,DROP,ELSE,END,ESCAPE,EXECUTE,EXISTS,EXTERNAL,EXTRACT,FETCH,FILTER,FLOAT,"
    "FOR,FOREIGN,FROM,FULL,FUNCTION,GDSCODE,GLOBAL,GRANT,GROUP,HAVING,HOUR,IN,INDEX,INNER,INSENSITIVE,"
    "INSERT,INSERTING,INT,INTEGER,INTO,IS,JOIN,LEADING,LEFT,LIKE,LONG,LOWER,MAX,MAXIMUM_SEGMENT,MERGE,"
    "MIN,MINUTE,MONTH,NATIONAL,NATURAL,NCHAR,NO,NOT,NULL,NUMERIC,OCTET_LENGTH,OF,ON,ONLY,OPEN,OR,ORDER,"
    "OUTER,PARAMETER,PLAN,POSITION,POST_EVENT,PRECISION,PRIMARY,PROCEDURE,RDB$DB_KEY,REAL,RECORD_VERSION,"
    "RECREATE,RECURSIVE,REFERENCES,RELEASE,RETURNING_VALUES,RETURNS,REVOKE,RIGHT,ROLLBACK,ROW_COUNT,ROWS,"
    "SAVEPOINT,SECOND,SELECT,SENSITIVE,SET,SIMILAR,SMALLINT,SOME,SQLCODE,SQLSTATE,START,SUM,TABLE,THEN,"
    "TIME,TIMESTAMP,TO,TRAILING,TRIGGER,TRIM,UNION,UNIQUE,UPDATE,UPDATING,UPPER,USER,USING,VALUE,VALUES,"
    "VARCHAR,VARIABLE,VARYING,VIEW,WHEN,WHERE,WHILE,WITH,YEAR";

const char *const TZvoSQLTokenType::KeywordsText =
    "ACCENT,ACOS,ACTION,ACTIVE,ADD,ADMIN,AFTER,ALL,ALTER,ALWAYS,AND,ANY,AS,ASC,ASCENDING,ASCII_CHAR,"
    "ASCII_VAL,ASIN,AT,ATAN,ATAN2,AUTO,AUTONOMOUS,AVG,BACKUP,BEFORE,BEGIN,BETWEEN,BIGINT,BIN_AND,BIN_NOT,"
    "BIN_OR,BIN_SHL,BIN_SHR,BIN_XOR,BIT_LENGTH,BLOB,BLOCK,BOTH,BREAK,BY,CALLER,CASCADE,CASE,CAST,CEIL,"
    "CEILING,CHAR,CHAR_LENGTH,CHAR_TO_UUID,CHARACTER,CHARACTER_LENGTH,CHECK,CLOSE,COALESCE,COLLATE,"
    "COLLATION,COLUMN,COMMENT,COMMIT,COMMITTED,COMMON,COMPUTED,CONDITIONAL,CONNECT,CONSTRAINT,CONTAINING,"
    "COS,COSH,COT,COUNT,CREATE,CROSS,CSTRING,CURRENT,CURRENT_CONNECTION,CURRENT_DATE,CURRENT_ROLE,"
    "CURRENT_TIME,CURRENT_TIMESTAMP,CURRENT_TRANSACTION,CURRENT_USER,CURSOR,DATA,DATABASE,DATE,DATEADD,"
    "DATEDIFF,DAY,DEC,DECIMAL,DECLARE,DECODE,DEFAULT,DELETE,DELETING,DESC,DESCENDING,DESCRIPTOR,"
    "DIFFERENCE,DISCONNECT,DISTINCT,DO,DOMAIN,DOUBLE,DROP,ELSE,END,ENTRY_POINT,ESCAPE,EXCEPTION,EXECUTE,"
    "EXISTS,EXIT,EXP,EXTERNAL,EXTRACT,FETCH,FILE,FILTER,FIRST,FIRSTNAME,FLOAT,FLOOR,FOR,FOREIGN,FREE_IT,"
    "FROM,FULL,FUNCTION,GDSCODE,GEN_ID,GEN_UUID,GENERATED,GENERATOR,GLOBAL,GRANT,GRANTED,GROUP,HASH,"
    "HAVING,HOUR,IF,IGNORE,IIF,IN,INACTIVE,INDEX,INNER,INPUT_TYPE,INSENSITIVE,INSERT,INSERTING,INT,"
    "INTEGER,INTO,IS,ISOLATION,JOIN,KEY,LAST,LASTNAME,LEADING,LEAVE,LEFT,LENGTH,LEVEL,LIKE,LIMBO,LIST,LN,"
    "LOCK,LOG,LOG10,LONG,LOWER,LPAD,MANUAL,MAPPING,MATCHED,MATCHING,MAX,MAXIMUM_SEGMENT,MAXVALUE,MERGE,"
    "MIDDLENAME,MILLISECOND,MIN,MINUTE,MINVALUE,MOD,MODULE_NAME,MONTH,NAMES,NATIONAL,NATURAL,NCHAR,NEXT,"
    "NO,NOT,NULL,NULLIF,NULLS,NUMERIC,OCTET_LENGTH,OF,ON,ONLY,OPEN,OPTION,OR,ORDER,OS_NAME,OUTER,"
    "OUTPUT_TYPE,OVER,OVERFLOW,OVERLAY,PAD,PAGE,PAGE_SIZE,PAGES,PARAMETER,PASSWORD,PI,PLACING,PLAN,"
    "POSITION,POST_EVENT,POWER,PRECISION,PRESERVE,PRIMARY,PRIVILEGES,PROCEDURE,PROTECTED,RAND,RDB$DB_KEY,"
    "READ,REAL,RECORD_VERSION,RECREATE,RECURSIVE,REFERENCES,RELEASE,REPLACE,REQUESTS,RESERV,RESERVING,"
    "RESTART,RESTRICT,RETAIN,RETURNING,RETURNING_VALUES,RETURNS,REVERSE,REVOKE,RIGHT,ROLE,ROLLBACK,ROUND,"
    "ROW_COUNT,ROW_NUMBER,ROWS,RPAD,SAVEPOINT,SCALAR_ARRAY,SCHEMA,SECOND,SEGMENT,SELECT,SENSITIVE,"
    "SEQUENCE,SET,SHADOW,SHARED,SIGN,SIMILAR,SIN,SINGULAR,SINH,SIZE,SKIP,SMALLINT,SNAPSHOT,SOME,SORT,"
    "SOURCE,SPACE,SQLCODE,SQLSTATE,SQRT,STABILITY,START,STARTING,STARTS,STATEMENT,STATISTICS,SUB_TYPE,"
    "SUBSTRING,SUM,SUSPEND,TABLE,TAN,TANH,TEMPORARY,THEN,TIME,TIMEOUT,TIMESTAMP,TO,TRAILING,TRANSACTION,"
    "TRIGGER,TRIM,TRUNC,TWO_PHASE,TYPE,UNCOMMITTED,UNDO,UNION,UNIQUE,UPDATE,UPDATING,UPPER,USER,USING,"
    "UUID_TO_CHAR,VALUE,VALUES,VARCHAR,VARIABLE,VARYING,VIEW,WAIT,WEEK,WEEKDAY,WHEN,WHERE,WHILE,WITH,"
    "WORK,WRITE,YEAR,YEARDAY";

// Both constructors start from the shared defaults; nothing is copied until a Change call.
TZvoSQLTokenType::TZvoSQLTokenType(TZvoTokenList *tokenList)
    : TZvoTokenType(tokenList), reservedWords_(DefaultReservedWords()), keywords_(DefaultKeywords())
{
}

TZvoSQLTokenType::TZvoSQLTokenType(TZvoTokenList *tokenList, const std::string &name,
                                   const std::string &startPattern, const std::string &endPattern,
                                   const std::string &escapesCommaText, const std::string &pattern,
                                   TZvoCharCase charCase)
    : TZvoTokenType(tokenList, name, startPattern, endPattern, escapesCommaText, pattern, charCase),
      reservedWords_(DefaultReservedWords()), keywords_(DefaultKeywords())
{
}

// The static default always holds a reference, so a type still on the default copies at its first
// call, as does one sharing a list through Assign; the list returned then belongs to this type
// alone and may be edited.
TZvoStringList &TZvoSQLTokenType::ChangeReservedWords()
{
    if (reservedWords_.use_count() > 1)
        reservedWords_ = OwnCopy(*reservedWords_);
    return *reservedWords_;
}

TZvoStringList &TZvoSQLTokenType::ChangeKeywords()
{
    if (keywords_.use_count() > 1)
        keywords_ = OwnCopy(*keywords_);
    return *keywords_;
}

// Lets the base type match, then compares Token, already unescaped and case-converted, against
// both lists; the bits are ORed in, so other attributes stay. Example: select in an upper-casing
// type becomes SELECT, which is in both lists, so both bits are set.
TZvoToken *TZvoSQLTokenType::MatchAt(TZvoMatchSubject &subject, size_t offset, bool whole)
{
    TZvoToken *t = TZvoTokenType::MatchAt(subject, offset, whole);
    // A quoted name is never a reserved word, whatever it spells: "PLAN" may name a column.
    if (t && t->Prefix.empty()) {
        if (InWords(reservedWords_, DefaultReservedWords(), FastReservedWords(), t->Token))
            t->Attributes |= zvoTokenReserved;
        if (InWords(keywords_, DefaultKeywords(), FastKeywords(), t->Token))
            t->Attributes |= zvoTokenKeyword;
    }
    return t;
}

// Copies the base fields, then, only when Source is also an SQL type, shares its two lists by
// pointer and takes its Transaction; from a plain type the lists stay as they were.
void TZvoSQLTokenType::Assign(const TZvoTokenType &source)
{
    if (&source == this)
        return;
    TZvoTokenType::Assign(source);
    if (auto *sql = dynamic_cast<const TZvoSQLTokenType *>(&source)) {
        reservedWords_ = sql->reservedWords_;
        keywords_ = sql->keywords_;
        Transaction = sql->Transaction;
    }
}
