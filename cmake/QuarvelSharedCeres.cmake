# Ceres::ceres as the shared library: after find_package(Ceres).
#
# Debian's CMake package for Ceres imports the static archive libceres.a, with Ceres' own
# dependencies (SuiteSparse, LAPACK, BLAS, ATLAS) in its link interface. The same package
# (libceres-dev) installs the shared library libceres.so beside it (soname libceres.so.3, from
# libceres3): when it is there, Ceres::ceres names it instead, and its link interface keeps only
# what code compiled with Ceres' headers calls itself (glog's checks, threads, Eigen). The
# libraries and the plug-in then carry no copy of Ceres, and what Ceres needs comes with
# libceres3 rather than into their own dependencies.
if(NOT TARGET Ceres::ceres)
    message(FATAL_ERROR "QuarvelSharedCeres: find_package(Ceres) first")
endif()

get_target_property(quarvel_ceres_configurations Ceres::ceres IMPORTED_CONFIGURATIONS)
# The archive the package imports, for whichever configuration names one.
set(quarvel_ceres_archive)
foreach(property IN LISTS quarvel_ceres_configurations)
    get_target_property(quarvel_ceres_location Ceres::ceres IMPORTED_LOCATION_${property})
    if(quarvel_ceres_location MATCHES "\\.a$")
        set(quarvel_ceres_archive "${quarvel_ceres_location}")
        break()
    endif()
endforeach()
if(NOT quarvel_ceres_archive)
    get_target_property(quarvel_ceres_location Ceres::ceres IMPORTED_LOCATION)
    if(quarvel_ceres_location MATCHES "\\.a$")
        set(quarvel_ceres_archive "${quarvel_ceres_location}")
    endif()
endif()

if(quarvel_ceres_archive)
    string(REGEX REPLACE "\\.a$" ".so" quarvel_ceres_shared "${quarvel_ceres_archive}")
    if(EXISTS "${quarvel_ceres_shared}")
        foreach(configuration IN LISTS quarvel_ceres_configurations)
            set_property(TARGET Ceres::ceres PROPERTY
                IMPORTED_LOCATION_${configuration} "${quarvel_ceres_shared}")
        endforeach()
        set_property(TARGET Ceres::ceres PROPERTY IMPORTED_LOCATION "${quarvel_ceres_shared}")
        set(quarvel_ceres_interface Threads::Threads Eigen3::Eigen)
        if(TARGET glog::glog)
            list(APPEND quarvel_ceres_interface glog::glog)
        endif()
        set_property(TARGET Ceres::ceres PROPERTY INTERFACE_LINK_LIBRARIES
            ${quarvel_ceres_interface})
        message(STATUS "Ceres: the shared library ${quarvel_ceres_shared}")
    else()
        message(WARNING "Ceres: only the static ${quarvel_ceres_archive}, no "
            "${quarvel_ceres_shared}: the libraries and the plug-in carry a copy of it")
    endif()
endif()
