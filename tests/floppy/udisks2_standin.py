'''Stand-in for the disk service on a private system bus, as a dbusmock
template: it knows one block device, and its OpenDevice hands back a
descriptor of an image file, or refuses as after the user declined, or
answers that the device is busy. Each OpenDevice call is logged as a line
"MODE FLAGS" to the file parameter "log".'''
import os

import dbus

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2/Manager'
MAIN_IFACE = 'org.freedesktop.UDisks2.Manager'
SYSTEM_BUS = True
BLOCK_IFACE = 'org.freedesktop.UDisks2.Block'

ANSWERS = {
    'image': 'fd = os.open({image!r}, os.O_RDWR)\nret = dbus.types.UnixFd(fd)\nos.close(fd)',
    'refuse': 'raise dbus.exceptions.DBusException("Not authorized to perform operation", '
              'name="org.freedesktop.UDisks2.Error.NotAuthorizedDismissed")',
    'busy': 'raise dbus.exceptions.DBusException("Device or resource busy", '
            'name="org.freedesktop.UDisks2.Error.DeviceBusy")',
}


def object_name(name):
    '''A device name as an object path element: anything but letters and
    digits as _XX.'''
    return ''.join(c if c.isascii() and c.isalnum() else '_%02x' % ord(c) for c in name)


def load(mock, parameters):
    device = parameters['device']
    block = '/org/freedesktop/UDisks2/block_devices/' + object_name(os.path.basename(device))
    mock.AddMethod(MAIN_IFACE, 'ResolveDevice', 'a{sv}a{sv}', 'ao',
                   f'ret = dbus.Array([dbus.ObjectPath({block!r})] if args[0].get("path") == {device!r} '
                   f'else [], signature="o")')
    log = (f'with open({parameters["log"]!r}, "a") as log:\n'
           f'    log.write("%s %d\\n" % (args[0], args[1].get("flags", 0)))\n')
    answer = ANSWERS[parameters['answer']].format(image=parameters.get('image', ''))
    mock.AddObject(block, BLOCK_IFACE, {'Device': dbus.ByteArray(device.encode() + b'\0')},
                   [('OpenDevice', 'sa{sv}', 'h', log + answer)])
