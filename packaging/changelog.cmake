# SPDX-License-Identifier: MIT
# Writes the package's Debian changelog from packaging/changelog.in, dated by
# SOURCE_DATE_EPOCH (the last commit's time), and compresses it reproducibly.
#   cmake -DSOURCE=… -DOUTPUT=…/changelog.gz -DPROJECT_VERSION=… -P changelog.cmake
string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
get_filename_component(directory "${OUTPUT}" DIRECTORY)
configure_file("${SOURCE}" "${directory}/changelog" @ONLY)
execute_process(COMMAND gzip -9n -c "${directory}/changelog"
  OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${directory}/changelog")
endif()
