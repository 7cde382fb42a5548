# Runs inside cpack once the files are staged: the profile snippet goes to /etc, outside the prefix.
set(profile_dir "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/etc/profile.d")
file(MAKE_DIRECTORY "${profile_dir}")
file(COPY_FILE "${CPACK_KORALIN_PROFILE_SNIPPET}" "${profile_dir}/koralin.sh")
