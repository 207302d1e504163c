// Messages by name, and finding objects and components.

#include <gtest/gtest.h>

#include "RuntimeTestSupport.h"
#include "rt/core/Log.h"
#include "rt/core/Message.h"

namespace {
using namespace rttest;
using Strings = std::vector<std::string>;

// Each handler notes the object's name, its own name and the argument, so a test can tell from one
// string who was reached and with what.
class Receiver : public rt::Component {
  RT_COMPONENT(Receiver)

 public:
  // Ties each name to a method. The method's parameter type sets which kind of argument the
  // message accepts.
  static void Describe(rt::TypeBuilder<Receiver>& b) {
    b.Message("Ping", &Receiver::Ping)
        .Message("Count", &Receiver::Count)
        .Message("Scale", &Receiver::Scale)
        .Message("Say", &Receiver::Say)
        .Message("Flag", &Receiver::Flag)
        .Message("Aim", &Receiver::Aim);
  }
  void Ping() { Got("Ping"); }
  void Count(int n) { Got("Count " + std::to_string(n)); }
  // std::to_string writes floats with six decimals, so 0.5 is noted as "0.500000".
  void Scale(float f) { Got("Scale " + std::to_string(f)); }
  void Say(std::string s) { Got("Say " + s); }
  void Flag(bool b) { Got(std::string("Flag ") + (b ? "true" : "false")); }
  // The handle is tested before it is used, since -> on an empty or dead one throws.
  void Aim(rt::Ref<rt::GameObject> o) { Got("Aim " + (o ? o->Name() : std::string("none"))); }

 private:
  void Got(const std::string& what) { Note(GetGameObject().Name() + "." + what); }
};

// Answers Ping too; a second receiver type on one object.
class Echo : public rt::Component {
  RT_COMPONENT(Echo)

 public:
  static void Describe(rt::TypeBuilder<Echo>& b) { b.Message("Ping", &Echo::Ping); }
  void Ping() { Note(GetGameObject().Name() + ".Echo"); }
};

class Messages : public RuntimeTest {
 public:
  rt::GameObject& WithReceiver(std::string name, rt::GameObject* parent = nullptr) {
    rt::GameObject& o = Make(std::move(name), parent);
    o.AddComponent<Receiver>();
    return o;
  }
};

TEST_F(Messages, SendReachesEveryReceiverOnTheOneObject) {
  rt::GameObject& a = WithReceiver("a");
  a.AddComponent<Recorder>();  // answers nothing
  a.AddComponent<Echo>().SetEnabled(false);  // disabled components still receive
  WithReceiver("child", &a);
  // Drops the entries that creating and disabling the components left behind.
  Calls().clear();
  // The result counts the components that answered: Receiver and Echo make 2. The Recorder has no
  // such message, and the child is outside the reach of SendMessage.
  EXPECT_EQ(rt::SendMessage(a, "Ping"), 2);
  EXPECT_EQ(Calls(), (Strings{"a.Ping", "a.Echo"})) << "unstarted, and not the children";
}

TEST_F(Messages, BroadcastGoesDepthFirstThroughActiveObjects) {
  rt::GameObject& root = WithReceiver("root");
  rt::GameObject& a = WithReceiver("a", &root);
  WithReceiver("a1", &a);
  WithReceiver("hidden", &a).SetActive(false);
  WithReceiver("a2", &a);
  rt::GameObject& b = Make("b", &root);  // no receiver, but its child has one
  WithReceiver("b1", &b);
  Calls().clear();
  // 5 of the 6 receivers: hidden is switched off. b has no receiver of its own, but the walk still
  // passes through it to b1.
  EXPECT_EQ(rt::BroadcastMessage(root, "Ping"), 5);
  EXPECT_EQ(Calls(), (Strings{"root.Ping", "a.Ping", "a1.Ping", "a2.Ping", "b1.Ping"}));
}

TEST_F(Messages, ArgumentsArriveAsSent) {
  rt::GameObject& a = WithReceiver("a");
  rt::GameObject& target = Make("target");
  rt::GameObject& gone = Make("gone");
  rt::Ref<rt::GameObject> goneRef = rt::RefOf(gone);
  // Gone after the Step below, which leaves goneRef dead. Sent as an argument it must arrive as an
  // empty handle and cause no error.
  rt::Destroy(gone);
  Step();

  struct Case {
    const char* message;
    rt::MessageArg arg;
    std::string got;
  };
  const Case cases[] = {
      {"Count", 3, "a.Count 3"},
      {"Scale", 0.5f, "a.Scale 0.500000"},
      {"Scale", 2, "a.Scale 2.000000"},  // an int is taken for a float
      {"Say", std::string("hi"), "a.Say hi"},
      {"Flag", true, "a.Flag true"},
      {"Aim", rt::RefOf(target), "a.Aim target"},
      {"Aim", rt::MessageArg{}, "a.Aim none"},
      {"Aim", goneRef, "a.Aim none"},
  };
  rt::LogCapture log;
  for (const Case& k : cases) {
    Calls().clear();
    // Each row names a message that only Receiver answers, so the count is 1 whatever the argument
    // is.
    EXPECT_EQ(rt::SendMessage(a, k.message, k.arg), 1);
    EXPECT_EQ(Calls(), Strings{k.got});
  }
  EXPECT_EQ(log.ErrorCount(), 0);
}

TEST_F(Messages, WrongArgumentKindIsLoggedAndTheSenderGoesOn) {
  rt::GameObject& a = WithReceiver("a");
  rt::LogCapture log;
  Calls().clear();
  // The receiver is found and counted, but the argument does not fit and its method is not called.
  // The error goes to the log and the sender does not see an exception.
  EXPECT_EQ(rt::SendMessage(a, "Count", std::string("three")), 1);
  // An int is not taken for a bool, unlike for a float, where 2 arrives as 2.000000.
  EXPECT_EQ(rt::SendMessage(a, "Flag", 1), 1);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(log.Lines(), (Strings{"error: Count in Receiver on a: message argument: expected int, got string",
                                  "error: Flag in Receiver on a: message argument: expected bool, got int"}));
}

TEST_F(Messages, NoReceiverIsAnErrorUnlessOptional) {
  rt::GameObject& a = WithReceiver("a");
  rt::GameObject& off = WithReceiver("off");
  off.SetActive(false);
  struct Case {
    const char* name;
    // SendMessage and BroadcastMessage share this signature, so one table can cover both.
    int (*send)(rt::GameObject&, std::string_view, const rt::MessageArg&, rt::Receiver);
    rt::GameObject* target;
    const char* message;
    rt::Receiver receiver;
    Strings log;
  };
  // A message without a receiver returns 0 in every row. The receiver argument decides only
  // whether that is logged too. An inactive target counts as having no receiver, even though its
  // component knows the message.
  const Case cases[] = {
      {"unknown", rt::SendMessage, &a, "Nope", rt::Receiver::Required, {"error: message Nope to a has no receiver"}},
      {"optional", rt::SendMessage, &a, "Nope", rt::Receiver::Optional, {}},
      {"inactive", rt::SendMessage, &off, "Ping", rt::Receiver::Required, {"error: message Ping to off has no receiver"}},
      {"broadcast", rt::BroadcastMessage, &a, "Nope", rt::Receiver::Required,
       {"error: message Nope to a has no receiver"}},
      {"broadcast optional", rt::BroadcastMessage, &off, "Ping", rt::Receiver::Optional, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rt::LogCapture log;
    // The braces pass an empty argument.
    EXPECT_EQ(k.send(*k.target, k.message, {}, k.receiver), 0);
    EXPECT_EQ(log.Lines(), k.log);
  }
}

TEST_F(Messages, FindSeesActiveObjectsOnly) {
  rt::GameObject& root = Make("root");
  // Two levels down, so finding it shows that the search goes through the whole tree and not just
  // the roots.
  rt::GameObject& deep = Make("deep", &Make("mid", &root));
  deep.SetTag("Road");
  rt::GameObject& off = Make("off", &root);
  off.SetTag("Road");
  off.SetActive(false);
  // Its own flag is on. It is left out of the searches because its parent is off.
  Make("under-off", &off).SetTag("Road");
  rt::GameObject& last = Make("last");
  last.SetTag("Road");

  EXPECT_TRUE(rt::GameObject::Find("deep") == rt::RefOf(deep));
  EXPECT_FALSE(rt::GameObject::Find("off"));
  EXPECT_FALSE(rt::GameObject::Find("under-off"));
  EXPECT_FALSE(rt::GameObject::Find("nobody"));
  // Several objects carry the tag. deep wins because root's subtree is searched before the later
  // root, last.
  EXPECT_TRUE(rt::GameObject::FindWithTag("Road") == rt::RefOf(deep));
  EXPECT_FALSE(rt::GameObject::FindWithTag("Turn"));
  auto all = rt::GameObject::FindGameObjectsWithTag("Road");
  // Stops the test if the count is wrong, because the two elements are read directly below.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(all[0] == rt::RefOf(deep));
  EXPECT_TRUE(all[1] == rt::RefOf(last));

  // With deep switched off the search moves on to the next active object with the tag.
  deep.SetActive(false);
  EXPECT_TRUE(rt::GameObject::FindWithTag("Road") == rt::RefOf(last));
}

TEST_F(Messages, ComponentsInChildrenVisitActiveObjectsOnly) {
  rt::GameObject& root = WithReceiver("root");
  rt::GameObject& off = WithReceiver("off", &root);
  off.SetActive(false);
  WithReceiver("under-off", &off);
  rt::GameObject& on = WithReceiver("on", &root);
  // Turns the handles into object names, so that the order of the visit is compared as well.
  auto names = [](const std::vector<rt::Ref<Receiver>>& list) {
    Strings out;
    for (const auto& r : list) out.push_back(r->GetGameObject().Name());
    return out;
  };
  EXPECT_EQ(names(root.GetComponentsInChildren<Receiver>()), (Strings{"root", "on"}));
  // Passing true takes in inactive objects too. The order is depth-first, so under-off comes
  // between off and its sibling on.
  EXPECT_EQ(names(root.GetComponentsInChildren<Receiver>(true)), (Strings{"root", "off", "under-off", "on"}));
  // The starting object is inactive itself, so even its own Receiver is not found.
  EXPECT_EQ(off.GetComponentInChildren<Receiver>(), nullptr);
  // The search begins with the object itself, ahead of its children.
  EXPECT_TRUE(root.GetComponentInChildren<Receiver>() == root.GetComponent<Receiver>());
  // The search goes down only: the Receiver on the parent does not count.
  EXPECT_FALSE(Make("empty", &on).GetComponentInChildren<Receiver>());
  EXPECT_FALSE(root.GetComponent<Echo>());
}

}  // namespace
