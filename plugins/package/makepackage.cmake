# Assembles PlugIns.bundle:
#   cmake -DCONTENTS= -DCORE= -DPACKAGE= -DSOURCE= -DVERSION= -DREVISION= -DUPDATE_KEY= -P makepackage.cmake
# CONTENTS names the plug-ins and hosts (see CMakeLists.txt). Every plug-in becomes a bundle
# with its library and the plug-in core beside it, zipped under the bundle's name.
include(${CONTENTS})
set(resources ${PACKAGE}/Contents/Resources)
set(staging ${PACKAGE}.staging)
file(REMOVE_RECURSE ${staging} ${PACKAGE})
file(MAKE_DIRECTORY ${resources})

math(EXPR last "${PLUGIN_COUNT} - 1")
foreach(i RANGE ${last})
  set(NAME "${PLUGIN_${i}_FILE}")
  set(IDENTIFIER "${PLUGIN_${i}_IDENTIFIER}")
  get_filename_component(EXECUTABLE "${PLUGIN_${i}_LIBRARY}" NAME)
  string(REPLACE "," ";" served "${PLUGIN_${i}_HOSTS}")
  set(HOSTS "")
  foreach(host IN LISTS served)
    string(APPEND HOSTS "\t\t<string>${host}</string>\n")
  endforeach()
  set(bundle "${staging}/${NAME}")
  if(PLUGIN_${i}_LAYOUT STREQUAL "Resources")
    set(info "${bundle}/Resources/Info.plist")
    set(libraries "${bundle}")
  else()
    set(info "${bundle}/Contents/Info.plist")
    set(libraries "${bundle}/Contents/Linux")
  endif()
  file(MAKE_DIRECTORY "${libraries}")
  configure_file(${SOURCE}/Info.plist.in "${info}" @ONLY)
  file(COPY "${PLUGIN_${i}_LIBRARY}" "${CORE}" DESTINATION "${libraries}")
  # The build's library also looks in the build for the plug-in core; the shipped one only
  # beside itself.
  file(RPATH_SET FILE "${libraries}/${EXECUTABLE}" NEW_RPATH "\$ORIGIN")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${resources}/${NAME}.zip" --format=zip "${NAME}"
                  WORKING_DIRECTORY ${staging}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not make the archive of ${NAME}")
  endif()
endforeach()
file(REMOVE_RECURSE ${staging})

# The hosts' list: where each host keeps its plug-ins and which one it takes.
set(rows "")
math(EXPR last "${HOST_COUNT} - 1")
foreach(i RANGE ${last})
  string(APPEND rows
"	<dict>
		<key>applicationDisplayName</key>
		<string>${HOST_${i}_NAME}</string>
		<key>applicationPluginDestination</key>
		<string>$XDG_DATA_HOME/typarium-hostsim/${HOST_${i}_NAME}/${HOST_${i}_FOLDER}</string>
		<key>pluginFilename</key>
		<string>${HOST_${i}_PLUGIN}</string>
		<key>pluginVersion</key>
		<string>${VERSION}</string>
		<key>hostProcess</key>
		<string>${HOST_${i}_PROCESS}</string>
		<key>installLibQt</key>
		<false/>
	</dict>
")
endforeach()
file(WRITE ${resources}/Hosts.plist
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<array>
${rows}</array>
</plist>
")
file(WRITE ${resources}/VersionInfo.plist
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
	<key>PLUGIN_REVISION</key>
	<integer>${REVISION}</integer>
	<key>TPXUpdatePublicKey</key>
	<string>${UPDATE_KEY}</string>
</dict>
</plist>
")
