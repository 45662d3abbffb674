# cmake -D OUTPUT=SHA256SUMS -D "FILES=a;b;..." -P sha256sums.cmake
# Writes the SHA-256 of each of FILES by name, sorted, in the form sha256sum -c reads.
set(names "")
foreach(file IN LISTS FILES)
  get_filename_component(name "${file}" NAME)
  file(SHA256 "${file}" hash_of_${name})
  list(APPEND names "${name}")
endforeach()
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
  string(APPEND sums "${hash_of_${name}}  ${name}\n")
endforeach()
file(WRITE "${OUTPUT}" "${sums}")
