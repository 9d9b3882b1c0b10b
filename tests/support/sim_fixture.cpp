// replaced by the simulator fixture
