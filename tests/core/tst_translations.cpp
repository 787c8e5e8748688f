/*
 * Scans the application's C++ sources as text for calls of localized() and checks the keys and
 * defaults it finds against the English and Chinese translation tables. A small reader splits call
 * arguments and turns literal expressions into their text; initTestCase() uses it to fill a map of
 * lookups and a list of problems, which the later tests share. Keys put together at run time come
 * from a hand-kept list of sites. Further tests check which table a list of languages selects and
 * search the same sources for user-visible texts that go round the lookup.
 */
#include "base/Clock.h"
#include "base/Localized.h"
#include "settings/LocalConfig.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <functional>
#include <optional>

using namespace Presenter;

namespace {

// One lookup found in the application's sources: the key and the default
// shown at that point of use.
struct Lookup
{
    QString key;
    QString defaultText;
    // "file:line" for a call read directly. keysFromRows() puts in the bare file name, which
    // initTestCase() replaces with the place of the localized() call.
    QString where;
};

QString readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file counts as empty text, so it adds neither lookups nor problems.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Every C++ file of the application itself, tests and tools left out.
QStringList applicationSources(const QDir &root)
{
    static const QStringList skipped = {QStringLiteral("tests"), QStringLiteral("bench"),
        QStringLiteral("tools"), QStringLiteral("cmake"), QStringLiteral("resources")};
    QStringList files;
    // Walks the folders under the root, not files lying in the root itself. Build trees and hidden
    // folders are passed over by their prefix.
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (skipped.contains(folder) || folder.startsWith(u"build") || folder.startsWith(u'.'))
            continue;
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
            QDirIterator::Subdirectories);
        // Paths are kept relative to the root because RunTimeKeys::file and the two removals below
        // are compared with them as text.
        while (it.hasNext())
            files << root.relativeFilePath(it.next());
    }
    // The lookup itself, not a use of it.
    files.removeAll(QStringLiteral("base/Localized.h"));
    files.removeAll(QStringLiteral("base/Localized.cpp"));
    // Directory iteration has no fixed order; sorting keeps the list of problems the same from run
    // to run.
    files.sort();
    return files;
}

// The arguments of the call or brace initializer whose opening bracket is at
// `open`, split at the top-level commas, string literals respected.
QStringList arguments(const QString &text, qsizetype open)
{
    const QChar opening = text.at(open);
    const QChar closing = opening == u'(' ? u')' : u'}';
    // For `f(a, g(b, c), "x,y")` the result is `a`, `g(b, c)` and `"x,y"`. Empty brackets give one
    // empty argument, not an empty list.
    QStringList args;
    QString current;
    int depth = 0;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A literal is copied whole with its quotes, so brackets and commas inside it neither
        // change the depth nor split an argument.
        if (c == u'"' || c == u'\'') {
            const qsizetype start = i;
            // A backslash skips the character after it, so an escaped quote does not end the
            // literal.
            for (++i; i < text.size() && text.at(i) != c; ++i) {
                if (text.at(i) == u'\\')
                    ++i;
            }
            current += text.mid(start, i - start + 1);
            continue;
        }
        // Tested before the depth is changed: the bracket that closes the call itself is met at
        // depth 0 and must not take it to -1.
        if (depth == 0 && c == closing) {
            args << current.trimmed();
            return args;
        }
        if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if (c == u')' || c == u'}' || c == u']')
            --depth;
        if (depth == 0 && c == u',') {
            args << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    // The text ended before the closing bracket. The empty list differs from that of a call
    // without arguments, which holds one empty string.
    return {};
}

QString unescape(QStringView body)
{
    QString text;
    for (qsizetype i = 0; i < body.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (body.at(i) != u'\\' || i + 1 == body.size()) {
            text += body.at(i);
            continue;
        }
        const QChar next = body.at(++i);
        // Apart from \n and \t, an escaped character stands for itself, which covers \" and \\.
        text += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
    }
    return text;
}

// The text a default expression stands for: a literal (adjacent literals
// joined), one wrapped in QStringLiteral and the like, an empty QString, or
// a name given such a value in the same file.
std::optional<QString> textValue(QString expression, const QString &fileText)
{
    expression = expression.trimmed();
    // An empty text is a known value. It must stay distinct from nullopt, which means that the
    // expression could not be read.
    if (expression == u"QString()" || expression == u"{}")
        return QString();
    static const QRegularExpression wrapped(
        QStringLiteral("^(?:QStringLiteral|QString::fromUtf8|QLatin1String|QString)\\s*\\((.*)\\)$"),
        QRegularExpression::DotMatchesEverythingOption);
    // Strips one wrapper and reads what is inside again, so a literal, a name or a further wrapper
    // may stand there.
    if (const auto m = wrapped.match(expression); m.hasMatch())
        return textValue(m.captured(1), fileText);
    // The whole expression must consist of literals: `"ab" "cd"` matches and yields abcd, while
    // `"ab" + x` does not and falls through to nullopt.
    static const QRegularExpression literals(QStringLiteral("^(?:u8?|L)?(\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+$"));
    if (literals.match(expression).hasMatch()) {
        static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
        QString text;
        for (const auto &m : literal.globalMatch(expression))
            text += unescape(m.capturedView(1));
        return text;
    }
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_]\\w*$"));
    // A name is followed to the first assignment to it in the same file, up to the semicolon. With
    // `kText = QStringLiteral("x");` the name kText reads as x.
    if (identifier.match(expression).hasMatch()) {
        const QRegularExpression definition(
            QStringLiteral("\\b%1\\s*=\\s*([^;]+);").arg(QRegularExpression::escape(expression)));
        if (const auto m = definition.match(fileText); m.hasMatch())
            return textValue(m.captured(1), fileText);
    }
    return std::nullopt;
}

// Keys written as literals in rows or calls other than localized() itself:
// each match of `start` opens a bracket whose arguments hold the key at
// keyIndex and the default at defaultIndex (-1: the lookup's own default).
QList<Lookup> keysFromRows(const QString &file, const QString &fileText, const QString &start, int keyIndex,
    int defaultIndex, const std::optional<QString> &callDefault)
{
    QList<Lookup> found;
    const QRegularExpression opening(start);
    for (const auto &m : opening.globalMatch(fileText)) {
        // `start` has to end its match on the opening bracket. Conditions on what follows belong
        // in a lookahead, which does not move capturedEnd().
        const QStringList args = arguments(fileText, m.capturedEnd() - 1);
        // A row needs an argument at the higher of the two indexes: with key 1 and default 2, two
        // arguments are too few and the match is skipped.
        if (args.size() <= std::max(keyIndex, defaultIndex))
            continue;
        const std::optional<QString> key = textValue(args.at(keyIndex), fileText);
        const std::optional<QString> text
            = defaultIndex < 0 ? callDefault : textValue(args.at(defaultIndex), fileText);
        // Rows that cannot be read are dropped here; initTestCase() reports the site if no row at
        // all is left.
        if (key && text)
            found.append({*key, *text, file});
    }
    return found;
}

// Texts the user sees, written into the code instead of looked up: tr()
// calls, and literals with a letter in them passed straight to a text
// setter, an alert or a labelled control. Each is "line: excerpt".
QStringList textsBypassingLookup(const QString &text)
{
    // Abbreviations that read the same in every language.
    static const QStringList neutral = {QStringLiteral("ID:")};
    // The word boundary keeps names that merely end in tr, such as `str(`, from counting as a
    // call.
    static const QRegularExpression trCall(QStringLiteral("\\btr\\s*\\("));
    // The optional word after a class name covers both a temporary, `new QPushButton(`, and a
    // named variable, `QMessageBox box(`.
    static const QRegularExpression textSink(QStringLiteral(
        "\\b(?:setText|setWindowTitle|setToolTip|setStatusTip|setWhatsThis|setPlaceholderText|setTitle|"
        "setInformativeText|setDetailedText|setContent|addAction|addMenu|addItem|addButton|showMessage|"
        "(?:QMessageBox|QPushButton|QLabel|QAction|QCheckBox|QRadioButton|QGroupBox)(?:\\s+\\w+)?)\\s*\\("));
    static const QRegularExpression lookup(QStringLiteral("\\blocalized\\s*\\("));
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QStringList found;
    // The line number is one more than the newlines before the offset; the excerpt is at most 60
    // characters and ends with its line.
    const auto where = [&text](qsizetype at) {
        return QString::number(text.left(at).count(u'\n') + 1) + QStringLiteral(": ")
            + text.mid(at, 60).section(u'\n', 0, 0);
    };
    for (const auto &m : trCall.globalMatch(text))
        found << where(m.capturedStart());
    for (const auto &m : textSink.globalMatch(text)) {
        // Taken by value, because the lookups are cut out of it below.
        for (QString argument : arguments(text, m.capturedEnd() - 1)) {
            // The key and default of a lookup are no bypass.
            for (auto call = lookup.match(argument); call.hasMatch(); call = lookup.match(argument)) {
                const QStringList inner = arguments(argument, call.capturedEnd() - 1);
                // The match covers `localized(`; each argument adds its own length and one for the
                // comma or bracket after it. For `localized("A","B")` that is 10 + 4 + 4 = 18, the
                // whole call. What follows, such as .arg("x"), stays and is examined.
                qsizetype length = call.capturedLength();
                for (const QString &piece : inner)
                    length += piece.size() + 1;
                // Removes at least the matched `localized(`, so the loop ends even when the inner
                // arguments cannot be read.
                argument.remove(call.capturedStart(), length);
            }
            for (const auto &l : literal.globalMatch(argument)) {
                const QString body = unescape(l.capturedView(1));
                if (neutral.contains(body))
                    continue;
                // Letters of any script count, Chinese included. Texts such as "%1" or a minus
                // sign have none and pass.
                if (std::any_of(body.cbegin(), body.cend(), [](QChar c) { return c.isLetter(); })) {
                    found << where(m.capturedStart());
                    // One hit per argument is enough, however many literals it holds.
                    break;
                }
            }
        }
    }
    return found;
}

QStringList hotKeyNames()
{
    // Declared before the configuration so that the folder outlives it.
    QTemporaryDir dir;
    LocalConfig config(
        dir.filePath(QStringLiteral("config")), dir.filePath(QStringLiteral("cache")), Clock::system());
    config.setSelfMarkupQuery([] { return true; });
    QStringList names;
    // Both slots are asked; a name found in both is kept once.
    for (int slot : {0, 1}) {
        for (const HotKey &entry : config.getHotKeys(slot)) {
            if (!names.contains(entry.Name()))
                names << entry.Name();
        }
    }
    return names;
}

// The lookups whose key is made at run time, each with the way to list the
// keys it can be given. A new one fails the test until it is added here.
struct RunTimeKeys
{
    // File and key expression together identify a site. Both are compared exactly with the
    // relative path and the first argument as written in the source, so renaming that variable
    // means changing the entry too.
    const char *file;
    const char *keyExpression;
    // Receives the text of the file and the default read at the lookup, or nullopt if that was
    // unreadable.
    std::function<QList<Lookup>(const QString &fileText, const std::optional<QString> &callDefault)> keys;
};

const QList<RunTimeKeys> &runTimeKeys()
{
    static const QList<RunTimeKeys> sites = {
        {"device/HotKey.cpp", "key.constData()",
            [](const QString &, const std::optional<QString> &callDefault) {
                QList<Lookup> found;
                // Without a readable default no key is returned, which initTestCase() then reports
                // as a problem.
                if (!callDefault)
                    return found;
                for (const QString &name : hotKeyNames())
                    found.append(
                        {QStringLiteral("Hotkey") + name, *callDefault, QStringLiteral("device/HotKey.cpp")});
                return found;
            }},
        {"ui/windows/FlyWindowController.cpp", "key",
            [](const QString &text, const std::optional<QString> &callDefault) {
                // Matches a brace holding just one literal, as in {"SomeKey"}. The key is argument
                // 0, and -1 takes the default from the localized() call.
                return keysFromRows(QStringLiteral("ui/windows/FlyWindowController.cpp"), text,
                    QStringLiteral("\\{(?=\"\\w+\"\\s*\\})"), 0, -1, callDefault);
            }},
        {"ui/settings/KeyTabViewController.cpp", "key",
            [](const QString &text, const std::optional<QString> &callDefault) {
                // Matches calls whose first argument is a literal and skips those given a
                // variable; the default is the second argument.
                return keysFromRows(QStringLiteral("ui/settings/KeyTabViewController.cpp"), text,
                    QStringLiteral("\\bshowMarkupLabel\\((?=\\s*\")"), 0, 1, callDefault);
            }},
        {"ui/settings/KeyTabViewController.cpp", "caption.key",
            [](const QString &text, const std::optional<QString> &callDefault) {
                // Matches rows of the form {m_ui->widget, "SomeKey", default}: argument 0 is the
                // widget, 1 the key and 2 the default.
                return keysFromRows(QStringLiteral("ui/settings/KeyTabViewController.cpp"), text,
                    QStringLiteral("\\{(?=\\s*m_ui->\\w+\\s*,)"), 1, 2, callDefault);
            }},
        {"ui/settings/GeneralTabViewController.cpp", "caption.key",
            [](const QString &text, const std::optional<QString> &callDefault) {
                return keysFromRows(QStringLiteral("ui/settings/GeneralTabViewController.cpp"), text,
                    QStringLiteral("\\{(?=\\s*m_ui->\\w+\\s*,)"), 1, 2, callDefault);
            }},
    };
    return sites;
}

// The printf and QString::arg placeholders of a text, in order.
QStringList placeholders(const QString &text)
{
    // Takes "%1 of %2" to the list %1, %2. The lists are compared in order, so a translation that
    // swaps its placeholders fails.
    static const QRegularExpression placeholder(
        QStringLiteral("%(?:L?\\d{1,2}|@|[-+ #0]*\\d*(?:\\.\\d+)?(?:hh|h|ll|l|q|z)?[diouxXeEfgGcs])"));
    QStringList found;
    for (const auto &m : placeholder.globalMatch(text))
        found << m.captured();
    return found;
}

bool hasHan(const QString &text)
{
    // Goes by code point, not by UTF-16 unit, since rarer Han characters take two units.
    for (const char32_t c : text.toUcs4()) {
        if (QChar::script(c) == QChar::Script_Han)
            return true;
    }
    return false;
}

} // namespace

// Every key the application looks up has an English text, and the Chinese
// table completes the defaults that are not Chinese; found from the sources,
// so a new lookup without a translation is caught.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and before their data functions, so the lookups are
    // complete when keyRows() makes rows from them.
    void initTestCase();
    void everyLookupUnderstood();
    void english_data();
    void english();
    void chinese_data();
    void chinese();
    void tableForLanguages_data();
    void tableForLanguages();
    void bypassFound_data();
    void bypassFound();
    void everyTextLookedUp();

private:
    void keyRows();

    // A key used in several places has one entry for each, since every default must agree with the
    // translation.
    QMap<QString, QList<Lookup>> m_lookups; // by key
    // Gathered during the scan and judged in everyLookupUnderstood(), so that one run lists them
    // all.
    QStringList m_problems;
    // Loaded but not installed, so each test asks its own table directly.
    QTranslator m_english;
    QTranslator m_chinese;
};

// Goes through every localized() call once. A literal key is recorded directly; any other key
// expression must be listed in runTimeKeys(), whose entry supplies the possible keys. Whatever
// cannot be read becomes a problem and the scan goes on.
void TestTranslations::initTestCase()
{
    QVERIFY(m_english.load(QStringLiteral(":/i18n/presenter_en.qm")));
    QVERIFY(m_chinese.load(QStringLiteral(":/i18n/presenter_zh_CN.qm")));

    const QDir root(QStringLiteral(PRESENTER_SOURCE_DIR));
    static const QRegularExpression call(QStringLiteral("\\blocalized\\("));
    QSet<QString> runTimeSitesSeen;
    for (const QString &file : applicationSources(root)) {
        const QString text = readFile(root.filePath(file));
        for (const auto &m : call.globalMatch(text)) {
            const QStringList args = arguments(text, m.capturedEnd() - 1);
            const int line = int(text.left(m.capturedStart()).count(u'\n')) + 1;
            const QString where = QStringLiteral("%1:%2").arg(file).arg(line);
            if (args.size() != 2) {
                m_problems << where + QStringLiteral(": cannot read the arguments");
                continue;
            }
            const std::optional<QString> defaultText = textValue(args.at(1), text);
            if (args.at(0).startsWith(u'"')) {
                const std::optional<QString> key = textValue(args.at(0), text);
                if (key && defaultText)
                    m_lookups[*key].append({*key, *defaultText, where});
                else
                    m_problems << where + QStringLiteral(": cannot read the key or the default");
                continue;
            }
            // Both parts have to match, as one file may hold several run-time sites, each with its
            // own row pattern.
            const auto site
                = std::find_if(runTimeKeys().begin(), runTimeKeys().end(), [&](const RunTimeKeys &s) {
                      return file == QLatin1String(s.file) && args.at(0) == QLatin1String(s.keyExpression);
                  });
            if (site == runTimeKeys().end()) {
                m_problems << where + QStringLiteral(": the key ") + args.at(0)
                        + QStringLiteral(" is made at run time; list the keys it can be in runTimeKeys()");
                continue;
            }
            // Built in the same form as `name` in the closing loop, which looks it up there.
            runTimeSitesSeen << file + u' ' + args.at(0);
            const QList<Lookup> found = site->keys(text, defaultText);
            // No keys usually means that the rows changed shape and the pattern no longer matches
            // them; without this the keys would go untested.
            if (found.isEmpty())
                m_problems << where + QStringLiteral(": no keys found for ") + args.at(0);
            for (const Lookup &lookup : found)
                m_lookups[lookup.key].append({lookup.key, lookup.defaultText, where});
        }
    }
    // The list is checked the other way round as well, so that entries do not outlive their call.
    for (const RunTimeKeys &site : runTimeKeys()) {
        const QString name = QLatin1String(site.file) + u' ' + QLatin1String(site.keyExpression);
        if (!runTimeSitesSeen.contains(name))
            m_problems << name + QStringLiteral(": listed in runTimeKeys() but no longer looked up");
    }
}

void TestTranslations::everyLookupUnderstood()
{
    QVERIFY2(m_problems.isEmpty(), qPrintable(m_problems.join(u'\n')));
    // One key of each way a key is found: written in the call, a hot key
    // name, a caption row, a device kind, a label call.
    for (const char *key : {"PromptOk", "HotkeyCopy", "HotkeyCustomized", "LabelClickUp",
             "LabelSpotLightSetting", "DeviceTypePresenter", "LabelSelfMarkup"})
        QVERIFY2(m_lookups.contains(QLatin1String(key)), key);
}

void TestTranslations::keyRows()
{
    QTest::addColumn<QString>("key");
    // One row per distinct key, named after it, so a failure names the key.
    for (auto it = m_lookups.cbegin(); it != m_lookups.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void TestTranslations::english_data()
{
    keyRows();
}

// Stricter than chinese(): each key needs an English text, whatever its default says.
void TestTranslations::english()
{
    QFETCH(QString, key);
    // "Localizable" is the context the keys are filed under; a key missing from the table comes
    // back as a null string.
    const QString translated = m_english.translate("Localizable", key.toUtf8().constData());
    QVERIFY2(!translated.isEmpty(),
        qPrintable(
            key + QStringLiteral(" has no English text; used at ") + m_lookups.value(key).first().where));
    QVERIFY2(!hasHan(translated), qPrintable(translated));
    for (const Lookup &lookup : m_lookups.value(key))
        QVERIFY2(placeholders(translated) == placeholders(lookup.defaultText),
            qPrintable(QStringLiteral("\"%1\" against the default \"%2\" at %3")
                           .arg(translated, lookup.defaultText, lookup.where)));
}

void TestTranslations::chinese_data()
{
    keyRows();
}

void TestTranslations::chinese()
{
    QFETCH(QString, key);
    const QString translated = m_chinese.translate("Localizable", key.toUtf8().constData());
    for (const Lookup &lookup : m_lookups.value(key)) {
        // A Chinese reader would otherwise meet a blank or a foreign text.
        if (!hasHan(lookup.defaultText))
            QVERIFY2(!translated.isEmpty(),
                qPrintable(QStringLiteral("no Chinese text for the default \"%1\" at %2")
                               .arg(lookup.defaultText, lookup.where)));
        // A Chinese text may be missing where the default is Chinese already, but if there is one
        // its placeholders must fit.
        if (!translated.isEmpty())
            QVERIFY2(placeholders(translated) == placeholders(lookup.defaultText),
                qPrintable(QStringLiteral("\"%1\" against the default \"%2\" at %3")
                               .arg(translated, lookup.defaultText, lookup.where)));
    }
}

// The rows fix the rule: the first language in the list that is Chinese or English decides,
// whatever its region or script, and English serves lists with neither. French before Chinese
// gives Chinese; German, English, Chinese gives English.
void TestTranslations::tableForLanguages_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("table");

    const QString en = QStringLiteral(":/i18n/presenter_en.qm");
    const QString zh = QStringLiteral(":/i18n/presenter_zh_CN.qm");
    QTest::newRow("en_US") << QStringList{"en-US", "en"} << en;
    QTest::newRow("zh_CN") << QStringList{"zh-CN", "zh-Hans-CN", "zh"} << zh;
    QTest::newRow("zh_TW") << QStringList{"zh-TW", "zh-Hant-TW"} << zh;
    QTest::newRow("underscores") << QStringList{"zh_CN"} << zh;
    QTest::newRow("de_DE") << QStringList{"de-DE", "de"} << en;
    QTest::newRow("C") << QStringList{"C"} << en;
    QTest::newRow("none") << QStringList{} << en;
    QTest::newRow("French, then Chinese") << QStringList{"fr-FR", "zh-CN"} << zh;
    QTest::newRow("German, English, Chinese") << QStringList{"de", "en-GB", "zh-CN"} << en;
}

void TestTranslations::tableForLanguages()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, table);
    QCOMPARE(localizableTable(languages), table);
    QTranslator translator;
    // Loading proves that the chosen path is really among the built-in resources.
    QVERIFY(translator.load(localizableTable(languages)));
}

void TestTranslations::bypassFound_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("bypass");
    QTest::newRow("tr") << R"(button->setText(tr("&Next scene"));)" << true;
    QTest::newRow("literal text") << R"(label->setText(QStringLiteral("Clicker on"));)" << true;
    QTest::newRow("chinese literal") << R"(setWindowTitle(QStringLiteral("演示"));)" << true;
    QTest::newRow("alert") << R"(QMessageBox box(QMessageBox::Warning, "Warning", text);)" << true;
    QTest::newRow("menu item") << R"(menu->addAction(QStringLiteral("Quit"));)" << true;
    QTest::newRow("button") << R"(auto *b = new QPushButton("Hold for laser", this);)" << true;
    QTest::newRow("looked up") << R"(menu->addAction(localized("Quit", QStringLiteral("退出")));)" << false;
    // The lookup is cut out, but the "x" given to arg() remains and counts as a bypass.
    QTest::newRow("looked up with arg")
        << R"(label->setText(localized("LabelDemoState", QStringLiteral("%1")).arg(QStringLiteral("x"))))"
        << true;
    QTest::newRow("symbols only") << R"(label->setText(QStringLiteral("−"));)" << false;
    QTest::newRow("neutral") << R"(label->setText(QStringLiteral("ID:") + id);)" << false;
    QTest::newRow("variable") << R"(label->setText(html);)" << false;
}

void TestTranslations::bypassFound()
{
    QFETCH(QString, code);
    QFETCH(bool, bypass);
    QCOMPARE(!textsBypassingLookup(code).isEmpty(), bypass);
}

// One language at a time: every text the user sees comes from the table.
void TestTranslations::everyTextLookedUp()
{
    const QDir root(QStringLiteral(PRESENTER_SOURCE_DIR));
    QStringList problems;
    for (const QString &file : applicationSources(root)) {
        // Each hit starts with its line number, so the problem reads "file:line: excerpt".
        for (const QString &hit : textsBypassingLookup(readFile(root.filePath(file))))
            problems << file + u':' + hit;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

PRESENTER_TEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
