/*
 * Three readers feed one Configuration through the same funnel: a source is cut into a dotted
 * path, an index and a value, and store writes that value into the list at the path. XML elements
 * recurse and INI lines carry a section prefix, while command-line arguments give the full path
 * themselves. The command-line reader can also run the other two on the same configuration, so the
 * order in which sources are read decides which value stays.
 */
#include "configurationreaders.h"

#include "korvel.h"
#include "xmlparser.h"

#include <fstream>

namespace Korvel {

namespace {

// Puts the value at the index of the list the path holds (or inherits).
void store(Configuration &configuration, const std::string &path, unsigned index, const std::string &value)
{
    std::vector<std::string> values = configuration.getValueList(path);
    // The cast comes before the addition so that, with a 64-bit size_t, the largest index does not
    // wrap to 0 and skip the resize. Index 2 on a one-element list grows it to three, with an
    // empty string in the middle.
    if (values.size() < size_t(index) + 1)
        values.resize(size_t(index) + 1);
    values[index] = value;
    configuration.setValues(path, values, true);
}

// "key[2]" gives key and 2; false when the brackets do not hold a number.
bool splitIndex(std::string &key, unsigned &index)
{
    // Set before any return, so a key without brackets addresses the first value.
    index = 0;
    if (key.empty() || key.back() != ']')
        return true;
    const std::string::size_type open = key.rfind('[');
    if (open == std::string::npos)
        return false;
    // For "key[2]" open is 3 and the size 6, so one character, "2", is parsed. The key and index
    // change only after the parse succeeds.
    uint32_t value = 0;
    if (!safeParse(key.substr(open + 1, key.size() - open - 2), value))
        return false;
    index = value;
    key.resize(open);
    return true;
}

// Depth-first walk: an element with a non-text child becomes a category and passes "path." down,
// any other is stored as a value. <a><b index="1">x</b></a> puts "x" at "a.b", index 1.
void readElement(Configuration &configuration, const std::string &prefix, const XmlNodePtr &node)
{
    if (node->isComment() || node->isText())
        return;
    bool ok = false;
    // The attribute counts only if it parsed; && guarantees that ok is read after the call has set
    // it.
    const bool inherit = safeParseBool(node->getAttribute("inherit", ""), ok) && ok;
    const std::string name = node->getName();
    // A dot is not in the set, so an element name cannot add a level to the path. A refused
    // element is dropped with its whole subtree.
    if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_-")
        != std::string::npos)
        return;
    const std::string path = prefix + name;
    std::string value;
    bool category = false;
    for (XmlNodePtr child = node->getFirstChild(); child; child = child->getNextNode()) {
        if (child->isText()) {
            if (!category)
                value += child->getContent();
            continue;
        }
        // The category is added once, before its first child is read; if that fails, the subtree
        // is given up.
        if (!category) {
            category = true;
            if (!configuration.addCategory(path, inherit, true))
                return;
        }
        readElement(configuration, path + ".", child);
    }
    // Text gathered ahead of the first child element is discarded here.
    if (category)
        return;
    uint32_t index = 0;
    if (!safeParse(node->getAttribute("index", ""), index))
        index = 0;
    store(configuration, path, index, value);
}

} // namespace

XMLConfigurationReader XMLConfigurationReader::createStringInstance(const std::string &xmlText)
{
    // The file name stays empty, which is how read knows to parse the text instead.
    XMLConfigurationReader reader;
    reader.m_xmlText = xmlText;
    return reader;
}

void XMLConfigurationReader::read(Configuration &configuration)
{
    const std::shared_ptr<IXmlParser> parser = IXmlParser::getInstance("LibXmlParser");
    if (!m_fileName.empty())
        parser->parse(m_fileName);
    else
        parser->parseString(m_xmlText);
    const XmlNodePtr root = parser->getRootNode();
    // Any other root leaves the configuration untouched.
    if (!root || root->getName() != "configuration")
        return;
    for (XmlNodePtr child = root->getFirstChild(); child; child = child->getNextNode())
        if (!child->isText())
            readElement(configuration, "", child);
}

void INIConfigurationReader::read(Configuration &configuration)
{
    std::ifstream file;
    std::istream *input = m_stream;
    if (!input) {
        file.open(m_fileName);
        if (!file)
            return;
        input = &file;
    }
    // Keys ahead of the first section get no prefix and land at the top level.
    std::string prefix;
    for (std::string line; std::getline(*input, line);) {
        // The comment goes first, so that blanks in front of it are trimmed as trailing ones.
        line = line.substr(0, line.find(';'));
        const std::string::size_type last = line.find_last_not_of(" \t\r");
        if (last == std::string::npos)
            continue;
        line.resize(last + 1);
        line = line.substr(line.find_first_not_of(" \t\r"));
        if (line[0] == '[') {
            if (line.back() != ']')
                continue;
            std::string section = line.substr(1, line.size() - 2);
            const std::string::size_type first = section.find_first_not_of(" \t");
            section = first == std::string::npos
                          ? std::string()
                          : section.substr(first, section.find_last_not_of(" \t") - first + 1);
            // Tested after trimming: "[ net+ ]" gives "net" with inherit set.
            const bool inherit = !section.empty() && section.back() == '+';
            if (inherit)
                section.pop_back();
            configuration.addCategory(section, inherit, true);
            prefix = section + ".";
            continue;
        }
        // A blank ends the key as well as "=". For "port = 80" keyEnd is 4 and valueStart 7.
        const std::string::size_type keyEnd = line.find_first_of("= \t");
        std::string key = line.substr(0, keyEnd);
        unsigned index = 0;
        if (!splitIndex(key, index) || keyEnd == std::string::npos)
            continue;
        const std::string::size_type valueStart = line.find_first_not_of("= \t", keyEnd);
        // A key with nothing after it stores nothing, whereas "key=" on the command line stores an
        // empty string.
        if (valueStart == std::string::npos)
            continue;
        std::string value = line.substr(valueStart);
        if (value[0] == '"')
            value = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
        store(configuration, prefix + key, index, value);
    }
}

CommandlineConfigurationReader::CommandlineConfigurationReader(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i)
        m_arguments.push_back(argv[i]);
}

CommandlineConfigurationReader::CommandlineConfigurationReader(int argc, const wchar_t *const *argv)
{
    const std::locale locale;
    for (int i = 1; i < argc; ++i)
        m_arguments.push_back(makeASCII(argv[i], locale));
}

// No program name is expected here, so the first token counts as an argument.
CommandlineConfigurationReader::CommandlineConfigurationReader(const std::string &commandLine)
    : m_arguments(tokenize(commandLine, " \t\n", true))
{
}

void CommandlineConfigurationReader::read(Configuration &configuration)
{
    // Files named by an argument are read at that point, so later arguments override them and they
    // override earlier ones.
    for (const std::string &argument : m_arguments) {
        // Only the first "=" splits: "a.b[1]=x=y" stores "x=y" at "a.b", index 1.
        const std::string::size_type equals = argument.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = argument.substr(0, equals);
        const std::string value = argument.substr(equals + 1);
        if (!key.empty() && key[0] == '-') {
            if (key == "-readIniFile")
                INIConfigurationReader(value).read(configuration);
            else if (key == "-readXmlFile")
                XMLConfigurationReader(value).read(configuration);
            // Other arguments that start with "-" are ignored and never become paths.
            continue;
        }
        unsigned index = 0;
        if (!splitIndex(key, index))
            continue;
        store(configuration, key, index, value);
    }
}

} // namespace Korvel
