#pragma once

#include "configuration.h"

#include <istream>
#include <string>
#include <vector>

// Fill a configuration store from XML, INI and command-line sources; a later value replaces an
// earlier one at the same path and index.
namespace Korvel {

class IConfigurationReader
{
public:
    virtual ~IConfigurationReader() = default;
    virtual void read(Configuration &configuration) = 0;
};

// A document whose root element is "configuration"; elements with children are categories
// (attribute "inherit"), the others values (attribute "index").
class XMLConfigurationReader : public IConfigurationReader
{
public:
    explicit XMLConfigurationReader(const std::string &fileName) : m_fileName(fileName) {}
    static XMLConfigurationReader createStringInstance(const std::string &xmlText);
    void read(Configuration &configuration) override;

private:
    XMLConfigurationReader() = default;
    std::string m_fileName;
    std::string m_xmlText;
};

// "[section]" ("[section+]" inherits), "key = value", "key[2] = value", "; comment".
class INIConfigurationReader : public IConfigurationReader
{
public:
    explicit INIConfigurationReader(const std::string &fileName) : m_fileName(fileName) {}
    // The stream is borrowed until read returns.
    explicit INIConfigurationReader(std::istream &stream) : m_stream(&stream) {}
    void read(Configuration &configuration) override;

private:
    std::string m_fileName;
    std::istream *m_stream = nullptr;
};

// "path[index]=value" arguments; "-readIniFile=file" and "-readXmlFile=file" read a file there.
class CommandlineConfigurationReader : public IConfigurationReader
{
public:
    // The first argument, the program, is skipped.
    CommandlineConfigurationReader(int argc, const char *const *argv);
    // Wide arguments are narrowed through the default locale.
    CommandlineConfigurationReader(int argc, const wchar_t *const *argv);
    explicit CommandlineConfigurationReader(const std::string &commandLine);
    void read(Configuration &configuration) override;

private:
    std::vector<std::string> m_arguments;
};

} // namespace Korvel
