# Makes the symbolic links that windows_platform_test walks. Windows programs
# under Wine can't make links, so CTest makes them on the Linux side, afresh
# before each run (the test removes the tree). Usage: cmake -D dir=DIR -P this
file(REMOVE_RECURSE ${dir})
file(WRITE ${dir}/outside/keep.txt "precious")
file(WRITE ${dir}/outside/sub/deep.txt "precious too")
file(WRITE ${dir}/tree/a/b/c.txt "x")
file(WRITE ${dir}/tree/top.txt "y")
file(MAKE_DIRECTORY ${dir}/tree/a/empty)
file(CREATE_LINK ${dir}/outside ${dir}/tree/a/link SYMBOLIC)
file(CREATE_LINK ${dir}/gone ${dir}/tree/dangling SYMBOLIC)
file(CREATE_LINK ${dir}/outside ${dir}/unpack SYMBOLIC)
# A user folder whose mods holds a link, and one whose mods is a link.
file(WRITE ${dir}/fan-user/mods/Cars/old.txt "from an earlier pack")
file(CREATE_LINK ${dir}/outside ${dir}/fan-user/mods/Cars/evil SYMBOLIC)
file(MAKE_DIRECTORY ${dir}/other-drive/mods ${dir}/linked-user)
file(CREATE_LINK ${dir}/other-drive/mods ${dir}/linked-user/mods SYMBOLIC)
