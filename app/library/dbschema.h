/*
 * Holds the SQL text that creates the tables and indexes, plus the one statement that fills
 * versionInfo. The table statements have no IF NOT EXISTS, so running one on a database that has
 * the table fails; the index script can be repeated but needs its tables to be there first. Rows
 * are linked by plain numbers such as containerID and serialID. No foreign key is declared, so
 * deleting a container does not by itself remove the rows that refer to it.
 */
#pragma once

// The tables of the library database and of the server cache databases. Rows are read with
// "SELECT *" and taken apart by position, so the column order is part of the format.
namespace DBSchema {

constexpr int kFeaturesGeneration = 42;

inline constexpr char kCreateVersionInfo[] =
    "CREATE TABLE versionInfo (shortVersion TEXT, bundleVersion TEXT, "
    "featuresGeneration INTEGER, neededVersionInfo TEXT);";

// Three values are bound, in this order: short version, bundle version, features generation.
// neededVersionInfo is written as an empty string, not NULL.
inline constexpr char kInsertVersionInfo[] =
    "INSERT INTO versionInfo (shortVersion, bundleVersion, featuresGeneration, "
    "neededVersionInfo) VALUES(?, ?, ?, '');";

// containerID is neither a key nor unique here, so one container can own several rows. Counted
// from zero, opentypeFeatures is column 18 and aatFeatures column 19; a column inserted before
// them would shift both for readers that go by position.
inline constexpr char kCreateFonts[] =
    "CREATE TABLE fonts (containerID INTEGER, fileName TEXT, psName TEXT, fullName TEXT, "
    "familyName TEXT, uniqueName TEXT, style TEXT, isBroken INTEGER, rating INTEGER, "
    "comment TEXT DEFAULT '', labelColorID INTEGER, ascender REAL, descender REAL, "
    "disable INTEGER DEFAULT 0, taggingUsages TEXT DEFAULT '', taggingThemes TEXT DEFAULT '', "
    "taggingCategories TEXT DEFAULT '', supportedLanguages TEXT DEFAULT '', "
    "opentypeFeatures INTEGER DEFAULT 0, aatFeatures INTEGER DEFAULT 0);";

inline constexpr char kCreateSourceItems[] =
    "CREATE TABLE sourceItems (serialID INTEGER, type INTEGER, title TEXT, "
    "labelColorID INTEGER DEFAULT 0, sortDirection INTEGER DEFAULT 0, "
    "specialFlag INTEGER DEFAULT 0, selectedColumnIdentifier TEXT DEFAULT 'main', "
    "comment TEXT DEFAULT '', parentSerialID INTEGER DEFAULT 0);";

// An INTEGER PRIMARY KEY is SQLite's own row number, so containerID is unique and is assigned by
// the database when an insert leaves it out. Counted from zero, path is column 2 and bookmarkData
// column 41, the last.
inline constexpr char kCreateContainers[] =
    "CREATE TABLE containers (containerID INTEGER PRIMARY KEY, count, path TEXT, "
    "familyName TEXT, format INTEGER, encoding INTEGER, fontID INTEGER, isBroken INTEGER, "
    "isMultifile INTEGER, copyrigth TEXT, version TEXT, trademark TEXT, description TEXT, "
    "manufacturer TEXT, vendorURL TEXT, designer TEXT, designerURL TEXT, license TEXT, "
    "licenseURL TEXT, isInSystemFolder INTEGER, isSystemFont INTEGER, alias BLOB, "
    "comment TEXT DEFAULT '', vendorID INTEGER, windowsFamily TEXT, embeddingRights INTEGER, "
    "labelColorID INTEGER, lastActivated INTEGER, addedDate INTEGER, "
    "activate INTEGER DEFAULT 0, hasLanguageSupportInfo INTEGER DEFAULT 0, "
    "licenseCount INTEGER, licenseName TEXT DEFAULT '', licenseLocation TEXT DEFAULT '', "
    "licenseComment TEXT DEFAULT '', isNimbrel INTEGER DEFAULT 0, "
    "licenseCustom1 TEXT DEFAULT '', licenseCustom2 TEXT DEFAULT '', "
    "licenseCustom3 TEXT DEFAULT '', licenseCustom4 TEXT DEFAULT '', "
    "licenseCustom5 TEXT DEFAULT '', bookmarkData BLOB DEFAULT NULL);";

// No constraint forbids storing the same pair twice.
inline constexpr char kCreateSetContainers[] =
    "CREATE TABLE setContainers (serialID INTEGER, containerID INTEGER);";
inline constexpr char kCreateSmartGroupRules[] =
    "CREATE TABLE smartGroupRules (serialID INTEGER, baseCriteria INTEGER, "
    "subCriteria INTEGER, value TEXT);";
inline constexpr char kCreateLastImported[] = "CREATE TABLE lastImported (containerID INTEGER);";
inline constexpr char kCreateApplicationSetPaths[] =
    "CREATE TABLE applicationSetPaths (serialID INTEGER, path TEXT);";
// No column has a default, so a field left out of an insert reads back as NULL, not as 0 or empty
// text.
inline constexpr char kCreateFontRequestRules[] =
    "CREATE TABLE fontRequestRules (ignore INTEGER, app TEXT, font TEXT, active INTEGER);";

// The three tagging tables differ only in their own name and that of the key, so one reader by
// position fits them all: key, isVelmora, velmoraID, sorting, name.
inline constexpr char kCreateTaggingUsages[] =
    "CREATE TABLE tagging_usages (usageID INTEGER PRIMARY KEY, isVelmora INTEGER DEFAULT 0, "
    "velmoraID INTEGER DEFAULT 0, sorting INTEGER DEFAULT 0, name TEXT DEFAULT '');";
inline constexpr char kCreateTaggingThemes[] =
    "CREATE TABLE tagging_themes (themeID INTEGER PRIMARY KEY, isVelmora INTEGER DEFAULT 0, "
    "velmoraID INTEGER DEFAULT 0, sorting INTEGER DEFAULT 0, name TEXT DEFAULT '');";
inline constexpr char kCreateTaggingCategories[] =
    "CREATE TABLE tagging_categories (categoryID INTEGER PRIMARY KEY, "
    "isVelmora INTEGER DEFAULT 0, velmoraID INTEGER DEFAULT 0, sorting INTEGER DEFAULT 0, "
    "name TEXT DEFAULT '');";

// SELECT * also returns rows whose deleted is not 0; that column is the twelfth and last.
inline constexpr char kCreateSmartSourcesTable[] =
    "CREATE TABLE smartSourcesTable (smartSourceId INTEGER PRIMARY KEY, "
    "parentSourceId INTEGER DEFAULT 0, title TEXT DEFAULT '', platform INTEGER DEFAULT 0, "
    "isGlobal INTEGER DEFAULT 0, matchAll INTEGER DEFAULT 0, labelColorId INTEGER DEFAULT 0, "
    "comment TEXT DEFAULT '', modificationDate INTEGER DEFAULT 0, createdBy INTEGER DEFAULT 0, "
    "creationDate INTEGER DEFAULT 0, deleted INTEGER DEFAULT 0);";

// Keep removal and loading linear; they change no column layout.
inline constexpr char kCreateIndexes[] =
    "CREATE INDEX IF NOT EXISTS fonts_containerID ON fonts(containerID);\n"
    "CREATE INDEX IF NOT EXISTS setContainers_serialID ON setContainers(serialID);\n"
    "CREATE INDEX IF NOT EXISTS setContainers_containerID ON setContainers(containerID);\n"
    "CREATE INDEX IF NOT EXISTS smartGroupRules_serialID ON smartGroupRules(serialID);\n";

} // namespace DBSchema
