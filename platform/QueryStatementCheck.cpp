/*
 * Judges a statement from its text alone, before any server or library parses it. A small lexer
 * cuts the text into tokens by the rules of the chosen engine, and the tokens hold only offsets,
 * so the caller's string must stay unchanged while they are used. The read check looks for server
 * functions in the raw text first, then works on the tokens: broken quotes, the opening word, and
 * last the words that write. The numbering of "?" marks uses the same lexer, so a mark inside a
 * string or comment is left alone in the same way.
 */
#include "platform/QueryStatementCheck.h"

#include <QList>
#include <QSet>

namespace qz {

namespace {

// One token of a statement; blanks and comments are dropped.
struct Token {
    // Name is a quoted identifier and UnicodeName one written U&"...". Symbol is a single other
    // character, or a whole $1 parameter. Unterminated runs from its opening mark to the end of
    // the text.
    enum Kind { Word, Quoted, Name, UnicodeName, Number, Symbol, Unterminated };
    Kind kind;
    // Offsets into the statement, with end one past the last character, so end - start is the
    // length.
    qsizetype start;
    qsizetype end;
};

// Every character from 0x80 up counts, so names in other scripts stay one word.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

// "$" continues a word on PostgreSQL but cannot start one: in a$b$ the dollars belong to the name
// and open no string.
bool isWordChar(QChar c, Engine engine)
{
    return isWordStart(c) || c.isDigit() || (engine == Engine::PostgreSQL && c == QLatin1Char('$'));
}

// The tokens of `sql` by the lexical rules of `engine`.
class Lexer {
public:
    // Keeps a reference to the text, which must outlive the lexer.
    Lexer(const QString &sql, Engine engine) : m_sql(sql), m_engine(engine), m_n(sql.size()) {}

    // Walks the text once from m_i, so a lexer gives its tokens a single time. The order of the
    // branches matters: comments are tried before symbols, or "--" would come out as two minus
    // signs.
    QList<Token> tokens()
    {
        QList<Token> out;
        while (m_i < m_n) {
            const qsizetype start = m_i;
            const QChar c = m_sql.at(m_i);
            if (c.isSpace()) {
                ++m_i;
            } else if (startsWith("--")) {
                // Stops at the line end without taking it; the next round drops it as a blank.
                while (m_i < m_n && m_sql.at(m_i) != QLatin1Char('\n') && m_sql.at(m_i) != QLatin1Char('\r'))
                    ++m_i;
            } else if (startsWith("/*")) {
                if (!skipBlockComment())
                    out << Token{Token::Unterminated, start, m_n};
            } else if (c == QLatin1Char('\'')) {
                out << quoted(start, QLatin1Char('\''), false);
            } else if (c == QLatin1Char('"')) {
                out << quoted(start, QLatin1Char('"'), false, Token::Name);
            } else if (m_engine == Engine::SQLite && c == QLatin1Char('`')) {
                out << quoted(start, QLatin1Char('`'), false, Token::Name);
            } else if (m_engine == Engine::SQLite && c == QLatin1Char('[')) {
                // A bracketed name has no escape: the first "]" closes it.
                const qsizetype close = m_sql.indexOf(QLatin1Char(']'), m_i + 1);
                m_i = close < 0 ? m_n : close + 1;
                out << Token{close < 0 ? Token::Unterminated : Token::Name, start, m_i};
            } else if (m_engine == Engine::PostgreSQL && c == QLatin1Char('$') && dollarQuote(start, out)) {
                // a $tag$ string, or a $1 parameter
            } else if (isWordStart(c)) {
                word(start, out);
            } else if (c.isDigit()) {
                number();
                out << Token{Token::Number, start, m_i};
            } else {
                // One character per symbol, so "::" gives two tokens and a "?" always stands
                // alone.
                ++m_i;
                out << Token{Token::Symbol, start, m_i};
            }
        }
        return out;
    }

private:
    bool startsWith(const char *two) const
    {
        return m_i + 1 < m_n && m_sql.at(m_i) == QLatin1Char(two[0]) && m_sql.at(m_i + 1) == QLatin1Char(two[1]);
    }

    // PostgreSQL nests block comments, SQLite does not; SQLite ends an
    // unterminated one at the end of the text, PostgreSQL refuses it.
    bool skipBlockComment()
    {
        int depth = 0;
        while (m_i < m_n) {
            if (startsWith("/*")) {
                ++depth;
                m_i += 2;
            } else if (startsWith("*/")) {
                m_i += 2;
                if (--depth == 0 || m_engine == Engine::SQLite)
                    return true;
            } else {
                ++m_i;
            }
        }
        return m_engine == Engine::SQLite;
    }

    // A quoted text from `start` (its quote at m_i): the quote doubled
    // stands for itself; with `backslash`, "\" takes the next character.
    Token quoted(qsizetype start, QChar quote, bool backslash, Token::Kind kind = Token::Quoted)
    {
        ++m_i;
        while (m_i < m_n) {
            const QChar c = m_sql.at(m_i);
            if (backslash && c == QLatin1Char('\\')) {
                // May step past the end when the backslash is the last character; m_i is set back
                // to m_n after the loop.
                m_i += 2;
            } else if (c == quote) {
                // 'it''s' is therefore one token, not two strings side by side.
                if (m_i + 1 < m_n && m_sql.at(m_i + 1) == quote) {
                    m_i += 2;
                } else {
                    ++m_i;
                    return Token{kind, start, m_i};
                }
            } else {
                ++m_i;
            }
        }
        m_i = m_n;
        return Token{Token::Unterminated, start, m_n};
    }

    // Handles a "$" at m_i. Returns false with m_i and `out` untouched when neither a parameter
    // nor an opening tag follows, and the caller then takes the "$" as a plain symbol.
    bool dollarQuote(qsizetype start, QList<Token> &out)
    {
        qsizetype j = m_i + 1;
        // A tag cannot begin with a digit, so digits here mean a parameter such as $12, kept as
        // one token.
        if (j < m_n && m_sql.at(j).isDigit()) {
            while (j < m_n && m_sql.at(j).isDigit())
                ++j;
            m_i = j;
            out << Token{Token::Symbol, start, m_i};
            return true;
        }
        if (j < m_n && isWordStart(m_sql.at(j)))
            while (j < m_n && (isWordStart(m_sql.at(j)) || m_sql.at(j).isDigit()))
                ++j;
        if (j >= m_n || m_sql.at(j) != QLatin1Char('$'))
            return false;
        // The tag includes both dollars, "$a$" or just "$$". The closing one must match exactly,
        // case included, so $A$ does not end a string opened by $a$.
        const QString tag = m_sql.mid(m_i, j + 1 - m_i);
        const qsizetype close = m_sql.indexOf(tag, j + 1);
        m_i = close < 0 ? m_n : close + tag.size();
        out << Token{close < 0 ? Token::Unterminated : Token::Quoted, start, m_i};
        return true;
    }

    // Reads a word, then checks whether it is really the prefix of a PostgreSQL string or name.
    // The prefix must touch the quote: E'a\'b' is one string, while in "E 'a'" the E is a word.
    void word(qsizetype start, QList<Token> &out)
    {
        while (m_i < m_n && isWordChar(m_sql.at(m_i), m_engine))
            ++m_i;
        if (m_engine == Engine::PostgreSQL && m_i < m_n) {
            const QString w = m_sql.mid(start, m_i - start);
            const QChar next = m_sql.at(m_i);
            if (w.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0 && next == QLatin1Char('\'')) {
                out << quoted(start, QLatin1Char('\''), true);
                return;
            }
            if (w.compare(QLatin1String("U"), Qt::CaseInsensitive) == 0 && next == QLatin1Char('&')
                && m_i + 1 < m_n && (m_sql.at(m_i + 1) == QLatin1Char('\'') || m_sql.at(m_i + 1) == QLatin1Char('"'))) {
                // Moves from "&" to the quote, where quoted() expects to begin; `start` still
                // points at the U, so the token covers the prefix.
                const QChar quote = m_sql.at(++m_i);
                Token t = quoted(start, quote, false, quote == QLatin1Char('"') ? Token::UnicodeName : Token::Quoted);
                out << t;
                return;
            }
        }
        out << Token{Token::Word, start, m_i};
    }

    // Digits, a fraction and an exponent; a letter right after starts a
    // word of its own (older servers read "1delete" so).
    void number()
    {
        auto digits = [&] {
            while (m_i < m_n && m_sql.at(m_i).isDigit())
                ++m_i;
        };
        digits();
        if (m_i < m_n && m_sql.at(m_i) == QLatin1Char('.')) {
            ++m_i;
            digits();
        }
        // The exponent is taken only when a digit follows: "1e5" is one number, but "1else" gives
        // the number 1 and the word "else".
        if (m_i + 1 < m_n && (m_sql.at(m_i) == QLatin1Char('e') || m_sql.at(m_i) == QLatin1Char('E'))) {
            qsizetype j = m_i + 1;
            if (j < m_n && (m_sql.at(j) == QLatin1Char('+') || m_sql.at(j) == QLatin1Char('-')))
                ++j;
            if (j < m_n && m_sql.at(j).isDigit()) {
                m_i = j;
                digits();
            }
        }
    }

    const QString &m_sql;
    Engine m_engine;
    qsizetype m_n;
    qsizetype m_i = 0;
};

// Words that only a statement which writes or changes the session holds.
const QSet<QString> &writingWords()
{
    // Entries must be upper case, as words are upper-cased before the lookup.
    static const QSet<QString> words{
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("MERGE"),
        QStringLiteral("INTO"), QStringLiteral("TRUNCATE"), QStringLiteral("COPY"), QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"), QStringLiteral("VACUUM"), QStringLiteral("PRAGMA"), QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"), QStringLiteral("CREATE"), QStringLiteral("DROP"), QStringLiteral("ALTER"),
        QStringLiteral("GRANT"), QStringLiteral("REVOKE"),
    };
    return words;
}

// PostgreSQL functions that read or write the server's files, start
// programs, reach other connections, run a statement given as text, or
// control the server; matched as the start of a name, without regard to
// case, anywhere in the text.
const QStringList &serverFunctions()
{
    // Entries must be lower case, as they are searched for in lower-cased text. Each is a prefix:
    // "lo_" covers lo_import and lo_export alike.
    static const QStringList names{
        // files and large objects
        QStringLiteral("pg_read_file"), QStringLiteral("pg_read_binary_file"), QStringLiteral("pg_ls_"),
        QStringLiteral("pg_stat_file"), QStringLiteral("pg_file_"), QStringLiteral("pg_logdir_ls"),
        QStringLiteral("lo_"), QStringLiteral("loread"), QStringLiteral("lowrite"),
        // other connections
        QStringLiteral("dblink"),
        // statements held in a text
        QStringLiteral("query_to_xml"), QStringLiteral("cursor_to_xml"), QStringLiteral("ts_stat"),
        QStringLiteral("ts_rewrite"),
        // the server and its sessions
        QStringLiteral("set_config"), QStringLiteral("pg_terminate_backend"), QStringLiteral("pg_cancel_backend"),
        QStringLiteral("pg_reload_conf"), QStringLiteral("pg_rotate_logfile"), QStringLiteral("pg_promote"),
        QStringLiteral("pg_switch_wal"), QStringLiteral("pg_create_"), QStringLiteral("pg_drop_replication_slot"),
        QStringLiteral("pg_replication_"), QStringLiteral("pg_logical_"), QStringLiteral("pg_backup_"),
        QStringLiteral("pg_start_backup"), QStringLiteral("pg_stop_backup"), QStringLiteral("pg_stat_reset"),
        QStringLiteral("pg_wal_replay_"), QStringLiteral("pg_import_system_collations"),
        QStringLiteral("pg_log_backend_memory_contexts"),
    };
    return names;
}

// Finds the first listed name that starts a word in the text and returns it as spelled there, or
// an empty text.
QString serverFunctionIn(const QString &sql)
{
    const QString lower = sql.toLower();
    for (const QString &name : serverFunctions()) {
        for (qsizetype at = lower.indexOf(name); at >= 0; at = lower.indexOf(name, at + 1)) {
            // "hello_x" contains "lo_" but a letter stands before it, so it does not count; in
            // pg_catalog.lo_import the dot before it lets it count. The search then goes on, since
            // a later occurrence may still match.
            const bool wordStart = at == 0 || !(lower.at(at - 1).isLetter() || lower.at(at - 1) == QLatin1Char('_'));
            if (wordStart)
                return sql.mid(at, name.size());
        }
    }
    return QString();
}

} // namespace

// Tests one bare name by its beginning, and returns the matching list entry rather than the name
// given.
QString serverFunctionNamed(const QString &name)
{
    for (const QString &function : serverFunctions())
        if (name.startsWith(function, Qt::CaseInsensitive))
            return function;
    return QString();
}

QString serverFunctionRefusal(const QString &function)
{
    return QStringLiteral("语句调用了读写服务器文件、启动程序或连接别处的函数(%1)").arg(function);
}

// The checks run from the broadest to the narrowest, and the first that fails gives the reason.
// The function search ignores tokens, so SELECT 'pg_read_file' is refused on PostgreSQL although
// the name is only a string.
QString readOnlyRefusal(const QString &sql, Engine engine)
{
    const QList<Token> tokens = Lexer(sql, engine).tokens();
    if (engine == Engine::PostgreSQL) {
        const QString function = serverFunctionIn(sql);
        if (!function.isEmpty())
            return serverFunctionRefusal(function);
    }
    // Comes before the word checks because an unterminated token swallows the rest of the text,
    // and words inside it would go unseen.
    for (const Token &t : tokens) {
        if (t.kind == Token::Unterminated)
            return QStringLiteral("语句的引号或注释没有结束");
        if (t.kind == Token::UnicodeName)
            return QStringLiteral("语句含有用 Unicode 转义写的名称(U&\"...\")");
    }
    // Leading parentheses are skipped so that "((SELECT 1))" is judged by SELECT.
    qsizetype first = 0;
    while (first < tokens.size() && tokens.at(first).kind == Token::Symbol
           && sql.at(tokens.at(first).start) == QLatin1Char('('))
        ++first;
    // Stays empty when the statement has no tokens or opens with something other than a plain
    // word, and an empty word is refused below.
    const QString firstWord = first < tokens.size() && tokens.at(first).kind == Token::Word
        ? sql.mid(tokens.at(first).start, tokens.at(first).end - tokens.at(first).start).toUpper()
        : QString();
    const bool query = firstWord == QLatin1String("SELECT") || firstWord == QLatin1String("WITH")
        || firstWord == QLatin1String("VALUES") || (engine == Engine::PostgreSQL && firstWord == QLatin1String("TABLE"));
    if (!query)
        return QStringLiteral("只能执行查询语句(SELECT),这条语句以“%1”开始")
            .arg(firstWord.isEmpty() && first < tokens.size()
                     ? sql.mid(tokens.at(first).start, qMin<qsizetype>(tokens.at(first).end - tokens.at(first).start, 20))
                     : firstWord);
    // The first word is not enough: "WITH x AS (DELETE ...) SELECT ..." begins like a query. Whole
    // words are compared, so updated_at passes, and so does a column quoted as "delete", which is
    // a Name.
    for (const Token &t : tokens) {
        if (t.kind != Token::Word)
            continue;
        const QString word = sql.mid(t.start, t.end - t.start).toUpper();
        if (writingWords().contains(word))
            return QStringLiteral("只能执行查询语句,这条语句含有写入或改变连接的“%1”").arg(word);
    }
    return QString();
}

// "a = ? AND b = '?'" becomes "a = $1 AND b = '?'" with a count of 1, as the second mark lies
// inside a string token.
QString dollarParameters(const QString &sql, int *count)
{
    QString out;
    // End of the source text already copied; the stretch between two marks goes over unchanged,
    // blanks and comments included.
    qsizetype copied = 0;
    int n = 0;
    for (const Token &t : Lexer(sql, Engine::PostgreSQL).tokens()) {
        if (t.kind != Token::Symbol || sql.at(t.start) != QLatin1Char('?'))
            continue;
        out += sql.mid(copied, t.start - copied) + QLatin1Char('$') + QString::number(++n);
        copied = t.end;
    }
    // Copies what follows the last mark, or the whole text when there was none.
    out += sql.mid(copied);
    if (count)
        *count = n;
    return out;
}

} // namespace qz
