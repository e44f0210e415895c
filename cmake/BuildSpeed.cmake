# What keeps a clean build light: a faster linker when one is installed, lighter debug info
# in RelWithDebInfo, and precompiled headers shared between the targets with the same flags.

include(CheckLinkerFlag)

# mold, then lld: both link the large static libraries many times faster than ld.bfd.
option(TYPARIUM_FAST_LINKER "Link with mold or lld when one is installed" ON)
if(TYPARIUM_FAST_LINKER AND NOT CMAKE_CXX_FLAGS MATCHES "-fuse-ld="
   AND NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-fuse-ld=")
  foreach(linker mold lld)
    check_linker_flag(CXX "-fuse-ld=${linker}" TYPARIUM_HAVE_LINKER_${linker})
    if(TYPARIUM_HAVE_LINKER_${linker})
      add_link_options("-fuse-ld=${linker}")
      message(STATUS "Linking with ${linker}")
      break()
    endif()
  endforeach()
endif()

# Function names and line tables are all a backtrace needs; full debug info of every local
# doubles the objects and the link time.
option(TYPARIUM_LINE_TABLES_ONLY "RelWithDebInfo: debug info of functions and lines only (-g1)" ON)
if(TYPARIUM_LINE_TABLES_ONLY)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

option(TYPARIUM_PRECOMPILED_HEADERS "Precompile the Qt and standard headers most files include" ON)

# The standard and Qt Core/Gui headers most files of the models include.
set(TYPARIUM_PCH_CORE
  <algorithm> <atomic> <cstdint> <cstring> <functional> <map> <memory> <mutex> <optional>
  <string> <vector>
  <QByteArray> <QColor> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QDirIterator>
  <QElapsedTimer> <QFile> <QFileInfo> <QHash> <QImage> <QList> <QObject> <QPainter>
  <QPainterPath> <QPointer> <QProcess> <QSet> <QStandardPaths> <QString> <QStringList>
  <QTemporaryDir> <QThread> <QTimer> <QUrl> <QVariant> <QVariantMap>)
# The widgets most windows build on.
set(TYPARIUM_PCH_WIDGETS ${TYPARIUM_PCH_CORE}
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QFormLayout>
  <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMimeData>
  <QPlainTextEdit> <QPushButton> <QRadioButton> <QStyledItemDelegate> <QToolButton>
  <QTreeView> <QVBoxLayout> <QWidget>)
set(TYPARIUM_PCH_GTEST <gtest/gtest.h>)

# typarium_precompile(<target> <header>...): the target's own precompiled header, C++ only
# (a target may hold C files).
function(typarium_precompile target)
  if(NOT TYPARIUM_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers)
  foreach(header ${ARGN})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# typarium_reuse_precompiled(<target> <from>): the precompiled header of <from>, built once.
# Only between targets of the same compile flags (none of them position independent, no
# sanitizer) whose Qt modules agree on the headers' own switches (QT_WIDGETS_LIB for QtTest).
function(typarium_reuse_precompiled target from)
  if(NOT TYPARIUM_PRECOMPILED_HEADERS)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${from})
endfunction()
