# cmake -DSRC=file -DDST=file -P LinkOrCopy.cmake: makes DST the same file as SRC, as a hard link
# where the file system allows one (no second copy of a large library), else as a copy. Whatever
# DST was before (a file, or a symbolic link whose target must not be written) is removed first.
file(REMOVE "${DST}")
file(CREATE_LINK "${SRC}" "${DST}" COPY_ON_ERROR)
