# Assembles PlugIns.bundle: cmake -DCORE= -DPACKAGE= -DSOURCE= -DVERSION= -DREVISION= -P
set(resources ${PACKAGE}/Contents/Resources)
set(staging ${PACKAGE}.staging)
file(REMOVE_RECURSE ${staging})
set(plugin ${staging}/Typarium.tpxplugin)
file(MAKE_DIRECTORY ${plugin}/Contents/Linux ${resources})
configure_file(${SOURCE}/Info.plist.in ${plugin}/Contents/Info.plist @ONLY)
file(COPY ${CORE} DESTINATION ${plugin}/Contents/Linux)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${resources}/Typarium.tpxplugin.zip
                        --format=zip Typarium.tpxplugin
                WORKING_DIRECTORY ${staging}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not make the plug-in archive")
endif()
file(REMOVE_RECURSE ${staging})
configure_file(${SOURCE}/Hosts.plist.in ${resources}/Hosts.plist @ONLY)
file(WRITE ${resources}/VersionInfo.plist
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
	<key>PLUGIN_REVISION</key>
	<integer>${REVISION}</integer>
</dict>
</plist>
")
